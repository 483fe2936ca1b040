// The sign-in abstraction: the browser flow (OAuth) and client credentials implement it.
#pragma once

#include <memory>
#include <stop_token>

#include "internal/auth/token.h"
#include "internal/auth/token_source.h"

namespace orvo::auth {

class Auth {
 public:
  virtual ~Auth() = default;

  // Forgets the stored sign-in. Throws orvo::Error.
  virtual void Clear() = 0;
  // Whether a valid access token is at hand, without any network call.
  virtual bool IsAuthenticated() = 0;
  // Signs in afresh and returns the new token; gives up with "context canceled" once `stop` is
  // requested. Throws orvo::Error.
  virtual Token ReAuthenticate(std::stop_token stop) = 0;
  // A source of access tokens for one connection, asked before every call from any thread.
  // Throws orvo::Error.
  virtual std::shared_ptr<auth::TokenSource> TokenSource() = 0;
};

}  // namespace orvo::auth
