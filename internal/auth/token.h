// The OAuth client's token record and the validity rule every sign-in judges tokens by.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvo::auth {

using Time = std::chrono::system_clock::time_point;
// Where the sign-in objects read the current time; tests fix it.
using Clock = std::function<Time()>;
Time SystemNow();

// A token counts as expired this long before its expiry time.
inline constexpr std::chrono::seconds kExpiryDelta{10};

struct Token {
  std::string access_token{};
  std::string token_type{};
  std::string refresh_token{};
  std::optional<Time> expiry{};  // none: the token never expires
  // The token endpoint's whole answer, shared by the token's copies: a token is copied for every
  // call, and the answer is the peer's.
  std::shared_ptr<const nlohmann::json> answer =
      std::make_shared<const nlohmann::json>(nlohmann::json::object());

  // Expired once the expiry lies less than kExpiryDelta ahead of `now`.
  bool Expired(Time now) const;
  // Has an access token and has not expired.
  bool Valid(Time now) const;
  // The "authorization" metadata value: "Bearer" for an empty or any-case "bearer" type, else the
  // type as given, a blank, and the access token.
  std::string AuthorizationValue() const;
  // The answer's "id_token"; throws orvo::Error "id token is not a string" when it is missing or
  // of another JSON type.
  std::string IdToken() const;
};

}  // namespace orvo::auth
