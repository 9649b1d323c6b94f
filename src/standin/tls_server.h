// The synthetic hosts serve TLS on the sharing side's own server (host/tls_server.h).
#pragma once

#include "host/tls_server.h"

namespace standin {

using host::TlsServer;
using host::TlsServerConnection;
using host::TlsServerOptions;

}  // namespace standin
