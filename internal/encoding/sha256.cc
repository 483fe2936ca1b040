#include "internal/encoding/sha256.h"

#include <openssl/evp.h>

#include "internal/encoding/hex.h"
#include "internal/error.h"

namespace orvo::encoding {

std::string Sha256(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw Error("sha256: digest failed");
  }
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::string Sha256Hex(std::string_view data) { return HexEncode(Sha256(data)); }

}  // namespace orvo::encoding
