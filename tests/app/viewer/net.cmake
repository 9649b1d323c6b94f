# tests of endpoints, transport, lane, binding, client
