#include "internal/auth/token.h"

#include <strings.h>

#include "internal/error.h"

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

std::string Token::IdToken() const {
  auto id_token = answer->find("id_token");
  if (id_token == answer->end() || !id_token->is_string()) throw Error("id token is not a string");
  return id_token->get<std::string>();
}

}  // namespace orvo::auth
