/*
 * Fills a byte pool from OpenSSL's RAND_bytes whenever too few unused bytes remain, and turns 16
 * of those bytes at a time into version-4 UUIDs.
 */
#include "internal/tunnel/session/message_ids.h"

#include <openssl/rand.h>

#include <algorithm>

#include "internal/error.h"

namespace orvo::tunnel::session {

void RandomPool::Take(unsigned char* out, size_t n) {
  // Leftover bytes are discarded on refill; used_ starts at the pool's size, so the first Take
  // refills.
  if (bytes_.size() - used_ < n) {
    if (RAND_bytes(bytes_.data(), static_cast<int>(bytes_.size())) != 1) {
      throw Error("random bytes: the generator failed");
    }
    used_ = 0;
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(used_), n, out);
  used_ += n;
}

MessageId MessageIdPool::Next() {
  MessageId id;
  random_.Take(id.data(), id.size());
  id[6] = (id[6] & 0x0f) | 0x40;  // version 4
  id[8] = (id[8] & 0x3f) | 0x80;  // RFC 4122 variant
  return id;
}

}  // namespace orvo::tunnel::session
