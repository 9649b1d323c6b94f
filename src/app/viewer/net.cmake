# endpoints, transport, input lane, decoder binding, client
