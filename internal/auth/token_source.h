// Token sources: what a connection asks for the current token before every call, from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "internal/auth/token.h"

namespace orvo::auth {

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The token to send now. Throws orvo::Error when none can be had; the error text carries no
  // secret.
  virtual Token Current() = 0;
};

// Hands out its token while it is valid and asks `fetch` for a new one once it is not (or when it
// has none yet), keeping that for the following requests. The validity test and the fetch run
// under one lock, so concurrent callers share one fetch.
class ReuseTokenSource : public TokenSource {
 public:
  // `fetch` receives the token held so far, if any.
  using Fetch = std::function<Token(const std::optional<Token>& held)>;

  ReuseTokenSource(std::optional<Token> initial, Fetch fetch, Clock clock = SystemNow);
  Token Current() override;

 private:
  std::mutex mutex_;
  std::optional<Token> token_;
  Fetch fetch_;
  Clock clock_;
};

}  // namespace orvo::auth
