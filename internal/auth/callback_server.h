// The loopback server that receives the browser's redirect at the end of the sign-in. Every
// request, whatever its path and method, gets a page; one carrying this sign-in's state hands its
// code (or the sign-in domain's error) to the waiting sign-in, the first one only.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "internal/auth/loopback_http.h"

namespace orvo::auth {

class CallbackServer {
 public:
  struct Outcome {
    enum class Kind { kCode, kError, kStopped };
    Kind kind = Kind::kStopped;
    std::string code;         // kCode: the first value of "code", possibly empty
    std::string error;        // kError: the "error" parameter
    std::string description;  // kError: "error_description", when given
  };

  // Listens on the loopback addresses at `port` (0: a free port) as LoopbackHttpServer does and
  // answers in threads of its own. Throws orvo::Error naming the address when it cannot listen
  // ("listen tcp [::1]:15676: Address already in use").
  CallbackServer(std::string state, int port);
  // Shuts down.
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  int port() const { return http_.port(); }

  // Waits without a time limit for the first hand-over, or until `stop` is requested (kStopped).
  Outcome Wait(std::stop_token stop);

  // Stops listening and lets requests in progress finish. Safe to call more than once.
  void Shutdown();

 private:
  HttpResponse Handle(const HttpRequest& request);

  std::string state_;
  std::mutex mutex_;
  std::condition_variable_any handed_over_;
  std::optional<Outcome> slot_;
  LoopbackHttpServer http_;  // last: it stops before what its handler uses goes
};

}  // namespace orvo::auth
