// Random bytes for every message: identifiers and websocket masks drawn from a pool of
// cryptographically random bytes, filled a batch at a time, so a message costs no call into the
// random generator of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "internal/tunnel/session/message.h"

namespace orvo::tunnel::session {

class RandomPool {
 public:
  explicit RandomPool(size_t size = 4096) : bytes_(size), used_(size) {}
  // `n` (at most the pool's size) fresh bytes. Throws orvo::Error when the generator fails.
  void Take(unsigned char* out, size_t n);

 private:
  std::vector<unsigned char> bytes_;
  size_t used_;
};

class MessageIdPool {
 public:
  // Ids drawn per refill.
  explicit MessageIdPool(size_t batch = 256) : random_(batch * sizeof(MessageId)) {}
  // A fresh version-4 UUID. Throws orvo::Error when the generator fails.
  MessageId Next();

 private:
  RandomPool random_;
};

}  // namespace orvo::tunnel::session
