// The encodings only the cloud requests need: the signing key's HMAC and the URI encoding of
// request paths and query strings. Base64, hex and SHA-256 are in internal/encoding.
#pragma once

#include <string>
#include <string_view>

namespace orvo::aws {

// The 32-byte HMAC-SHA-256 of `data` under `key`.
std::string HmacSha256(std::string_view key, std::string_view data);

// Percent-encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~), with upper-case
// hexadecimal; '/' stays as it is when `keep_slash` is set.
std::string UriEncode(std::string_view text, bool keep_slash);

}  // namespace orvo::aws
