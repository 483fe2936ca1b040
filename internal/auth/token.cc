#include "internal/auth/token.h"

#include <strings.h>

namespace orvo::auth {

Time SystemNow() { return std::chrono::system_clock::now(); }

bool Token::Expired(Time now) const {
  // Compared as now + delta so that an expiry far in the past cannot underflow.
  return expiry.has_value() && *expiry < now + kExpiryDelta;
}

bool Token::Valid(Time now) const { return !access_token.empty() && !Expired(now); }

std::string Token::AuthorizationValue() const {
  bool bearer = token_type.empty() || strcasecmp(token_type.c_str(), "bearer") == 0;
  return (bearer ? std::string("Bearer") : token_type) + " " + access_token;
}

}  // namespace orvo::auth
