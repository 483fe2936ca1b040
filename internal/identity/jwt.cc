/*
 * Splits a compact JWT at its two dots and base64url-decodes the three parts. The header and
 * claims must be JSON objects, and the signature stays as raw bytes. The text before the second
 * dot is kept exactly as received, so signature verification covers the bytes the issuer signed.
 */
#include "internal/identity/jwt.h"

#include "internal/encoding/base64.h"
#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::identity {
namespace {

std::string DecodePart(std::string_view part, const char* what) {
  std::optional<std::string> bytes = encoding::Base64UrlDecode(part);
  if (!bytes) throw Error(std::string("token is malformed: could not base64 decode ") + what);
  return *bytes;
}

// Any parsed value that is not an object is refused, with the part named in the error text.
nlohmann::json DecodeObject(std::string_view part, const char* what) {
  nlohmann::json value = encoding::ParseJson(DecodePart(part, what));
  if (!value.is_object()) {
    throw Error(std::string("token is malformed: could not JSON decode ") + what);
  }
  return value;
}

}  // namespace

Jwt ParseJwt(const std::string& token) {
  size_t first = token.find('.');
  // With no first dot, `second` stays npos and the check below rejects the token. Otherwise the
  // search starts just past the first dot.
  size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  // Exactly two dots are needed. "abc" fails for want of a second dot, and "a.b.c.d" for a third.
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    throw Error("token is malformed: token contains an invalid number of segments");
  }
  std::string_view view(token);
  Jwt jwt;
  jwt.header = DecodeObject(view.substr(0, first), "header");
  // The payload runs from just past the first dot to just before the second. For "h.p.s" that is
  // first = 1, second = 3, length 3 - 1 - 1 = 1.
  jwt.claims = DecodeObject(view.substr(first + 1, second - first - 1), "claim");
  // Copied from the original text and not re-encoded, since a re-encoding of the decoded JSON need
  // not match the signed bytes.
  jwt.signing_input = token.substr(0, second);
  jwt.signature = DecodePart(view.substr(second + 1), "signature");
  return jwt;
}

}  // namespace orvo::identity
