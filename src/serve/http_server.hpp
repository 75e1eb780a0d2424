#pragma once
// The development server's HTTP/1.1 side: it reads each request's method and target, passes
// over any body (announced or chunked), and sends one handler's answer. Every method reaches
// the handler, the ones a general-purpose server would refuse or wait on included: this
// server exists to show the resolver's answer, whatever the request.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quenlor::serve {

struct Request {
  std::string method;
  std::string target;  // as sent: path and query, still percent-encoded
};

struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::vector<std::uint8_t> body;
};

using Handler = std::function<Answer(const Request&)>;

// Listens on 127.0.0.1:`port` (0: a free port). Returns the port, or -1 when it cannot.
int listen_on_loopback(int port);

// Serves connections on the socket `listen_on_loopback` opened until the process ends: a few
// worker threads for every connection, a time limit on each request, and at most as many open
// connections as the descriptor limit allows (the oldest idle one makes room for a new one).
[[noreturn]] void serve_forever(const Handler& handler);

}  // namespace quenlor::serve
