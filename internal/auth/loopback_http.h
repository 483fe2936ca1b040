// A minimal HTTP/1.1 server on the loopback interface (127.0.0.1, and [::1] where the machine has
// IPv6) for the few loopback pages the tool serves: one request per connection, answered by a
// handler, then closed. Request bodies are read and dropped.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "internal/unique_fd.h"

namespace orvo::auth {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query, still percent-encoded
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The method and target of a request head's first line, "METHOD SP target SP HTTP/1.x" ending in
// CRLF; nullopt when that line is malformed.
std::optional<HttpRequest> ParseRequestLine(std::string_view head);

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on 127.0.0.1:`port` and, where the machine has IPv6, on [::1] at the same port (0: a
  // port free on both) and answers each connection in a thread of its own with `handler`, which
  // may run in several threads at once; a HEAD request gets the answer without its body. A
  // connection has `head_timeout` to send its request head. At most 16 connections are served at
  // once: a new one beyond that takes the place of the oldest that has sent nothing, else of the
  // oldest still sending its head, else of the oldest whose answer is out in full and that only
  // waits for its peer to hang up (what that peer sent is read off first, so the close is no
  // reset unless it is still sending). It is closed unanswered when every one has its whole
  // request head here, read or not, and is not yet answered in full. Throws orvo::Error naming
  // the address when it cannot listen on one of them ("listen tcp [::1]:15676: Address already in
  // use"), holding neither then.
  LoopbackHttpServer(int port, Handler handler,
                     std::chrono::milliseconds head_timeout = std::chrono::seconds(5));
  // Shuts down.
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }

  // Stops listening, drops every connection whose request head its thread has not read in full,
  // even one whose whole head has arrived and waits unread (the wake-up wins over a readable
  // socket), and returns once the answers being written are done (each bounded by a timeout of a
  // few seconds), without waiting for their peers to hang up. No handler runs after it returns.
  // Safe to call more than once.
  void Shutdown();

 private:
  struct Connection;

  void AcceptLoop();
  void Serve(Connection& connection);
  HttpResponse Answer(const HttpRequest& request);

  Handler handler_;
  std::chrono::milliseconds head_timeout_;
  std::vector<UniqueFd> listeners_;
  UniqueFd wake_;  // an eventfd: once written, readable for good, so every poll sees it
  int port_ = 0;
  std::thread thread_;
  std::mutex shutdown_mutex_;
};

}  // namespace orvo::auth
