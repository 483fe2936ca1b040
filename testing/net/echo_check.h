// Test support: a conversation with an echo server through a tunnel's local port.
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "testing/net/raw_client.h"

namespace orvo::testing_support {

// Connects to 127.0.0.1:`port` (waiting up to 20 s for a listener), then sends `total` random
// bytes in pieces of `piece`, reading each piece back before the next. Returns what went wrong,
// empty when every byte came back in order.
inline std::string EchoCheck(int port, size_t total, size_t piece, unsigned seed = 1) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    RawClient client(port);
    if (!client.connected()) {
      if (std::chrono::steady_clock::now() > deadline) return "no listener";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::mt19937 random(seed);
    for (size_t done = 0; done < total; done += piece) {
      std::string sent(std::min(piece, total - done), '\0');
      for (char& c : sent) c = static_cast<char>(random());
      if (!client.Send(sent)) return "send failed after " + std::to_string(done);
      std::string back = client.Read(sent.size());
      if (back != sent) {
        return "echo differs after " + std::to_string(done) + " bytes (" +
               std::to_string(back.size()) + " of " + std::to_string(sent.size()) + " back)";
      }
    }
    return "";
  }
}

}  // namespace orvo::testing_support
