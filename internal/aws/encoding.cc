/*
 * Computes HMAC-SHA-256 through OpenSSL and percent-encodes text for request paths and query
 * strings. Both return std::string: the MAC as raw binary bytes rather than hex, and the encoded
 * text as ASCII.
 */
#include "internal/aws/encoding.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "internal/error.h"

namespace orvo::aws {

std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The key length is cast to int to fit OpenSSL's signature. HMAC reports failure as a null
  // return, which is turned into orvo::Error here.
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac,
           &size) == nullptr) {
    throw Error("hmac-sha256: failed");
  }
  // size is the count OpenSSL wrote (32 for SHA-256), so the string holds exactly the MAC bytes.
  return std::string(reinterpret_cast<char*>(mac), size);
}

std::string UriEncode(std::string_view text, bool keep_slash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Iterating as unsigned char keeps bytes above 0x7F from going negative, so the shifts below
  // index kDigits within range.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || (keep_slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one: byte 0xC3 becomes "%C3".
      out += kDigits[c >> 4];
      out += kDigits[c & 0xf];
    }
  }
  return out;
}

}  // namespace orvo::aws
