// A JSON Web Token in compact form, split and decoded but not yet checked.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::identity {

struct Jwt {
  nlohmann::json header;
  nlohmann::json claims;
  std::string signing_input;  // "<header>.<payload>" as it came, what the signature covers
  std::string signature;      // raw bytes
};

// Throws orvo::Error ("token is malformed: ...") for anything but three base64url parts whose
// first two are JSON objects. The error never quotes the token.
Jwt ParseJwt(const std::string& token);

}  // namespace orvo::identity
