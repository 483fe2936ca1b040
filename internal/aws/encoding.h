// Byte encodings and digests the request signing and the cloud answers need.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo::aws {

// Lower-case hexadecimal of every byte.
std::string HexEncode(std::string_view bytes);
// The 32-byte SHA-256 digest.
std::string Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);
// The 32-byte HMAC-SHA-256 of `data` under `key`.
std::string HmacSha256(std::string_view key, std::string_view data);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Nothing when `text` is not standard padded Base64.
std::optional<std::string> Base64Decode(std::string_view text);

// Percent-encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~), with upper-case
// hexadecimal; '/' stays as it is when `keep_slash` is set.
std::string UriEncode(std::string_view text, bool keep_slash);

}  // namespace orvo::aws
