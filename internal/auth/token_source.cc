#include "internal/auth/token_source.h"

namespace orvo::auth {

ReuseTokenSource::ReuseTokenSource(std::optional<Token> initial, Fetch fetch, Clock clock)
    : token_(std::move(initial)), fetch_(std::move(fetch)), clock_(std::move(clock)) {}

Token ReuseTokenSource::Current() {
  std::lock_guard lock(mutex_);
  if (token_ && token_->Valid(clock_())) return *token_;
  Token fresh = fetch_(token_);
  token_ = fresh;
  return fresh;
}

}  // namespace orvo::auth
