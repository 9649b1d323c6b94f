#include "host/http_response.h"

namespace host {

std::string_view httpReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

std::string httpResponseHead(int status, std::string_view content_type, std::size_t body_length,
                             bool close) {
  std::string head;
  head.reserve(512);
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head += httpReason(status);
  head += "\r\n";
  if (!content_type.empty()) {
    head += "Content-Type: ";
    head += content_type;
    head += "\r\n";
  }
  head += "Content-Length: ";
  head += std::to_string(body_length);
  head += "\r\nCache-Control: no-store\r\nContent-Security-Policy: ";
  head += kHttpContentSecurityPolicy;
  head += "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
  if (status == 405) head += "Allow: GET, POST\r\n";
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

std::string httpResponse(int status, std::string_view content_type, std::string_view body,
                         bool close) {
  std::string out = httpResponseHead(status, content_type, body.size(), close);
  out += body;
  return out;
}

}  // namespace host
