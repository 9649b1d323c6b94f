// HTTP/1.1 responses of the share's browser side. Every response carries the same
// protective headers: nothing is cached, the page may load only its own origin's script,
// style, images and WebAssembly (no inline script or style, no framing by another page),
// types are never sniffed and no referrer leaves the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The Content-Security-Policy of every response. WebAssembly compilation needs
// 'wasm-unsafe-eval' (it allows compiling modules, not evaluating script text).
inline constexpr std::string_view kHttpContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// The reason phrase of a status the server sends ("Unknown" for any other).
std::string_view httpReason(int status);

// The status line and headers of a response whose body of body_length bytes follows
// separately (so a large frame is never copied into the head). content_type may be empty
// for a response without a body type. close adds "Connection: close".
std::string httpResponseHead(int status, std::string_view content_type, std::size_t body_length,
                             bool close);

// A whole response: the head, then body.
std::string httpResponse(int status, std::string_view content_type, std::string_view body,
                         bool close);

}  // namespace host
