// The HTTP exchange that turns a connection into a websocket: the client's request and the check
// of the server's answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::tunnel::session {

// The request's key: `random`, 16 bytes from a cryptographic source, in base64.
std::string UpgradeKey(const unsigned char random[16]);

// The GET request for `target` that asks for a websocket with `key`; `host` is the Host header
// (the host name, with the port unless that is 443).
std::string UpgradeRequest(const std::string& host, const std::string& target,
                           const std::string& key);

struct UpgradeAnswer {
  enum class Status { kIncomplete, kAccepted, kRefused };
  Status status = Status::kIncomplete;
  size_t header_size = 0;  // kAccepted: what follows is websocket frames already
  std::string error;       // kRefused: why, without the server's own texts
};

// Checks the answer read so far to the request with `key`: status 101, the upgrade to a websocket
// and the key's proof. An answer whose header passes 8 KiB is refused.
UpgradeAnswer CheckUpgradeAnswer(std::string_view bytes, const std::string& key);

}  // namespace orvo::tunnel::session
