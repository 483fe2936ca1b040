// Base64 in its two alphabets (RFC 4648): the standard one with padding, and the URL-safe one
// without, as JSON Web Tokens and PKCE use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo::encoding {

// Standard alphabet, padded.
std::string Base64Encode(std::string_view bytes);
// Nothing when `text` is not standard padded Base64 (no blanks, no missing padding).
std::optional<std::string> Base64Decode(std::string_view text);

// URL-safe alphabet ('-' and '_'), without padding.
std::string Base64UrlEncode(std::string_view bytes);
// Nothing when `text` is not URL-safe Base64 without padding.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace orvo::encoding
