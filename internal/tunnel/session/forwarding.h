// Port forwarding over the data channel, in its two modes: basic (one local connection at a
// time, raw bytes) for old agents, and multiplexed (every local connection a stream of one smux
// session) for the others.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "internal/tunnel/session/channel.h"
#include "internal/tunnel/session/listener.h"

namespace orvo::tunnel::session {

// Most bytes from the agent queued for local sockets; beyond it agent payloads wait.
inline constexpr size_t kMaxQueuedLocal = 4 << 20;
// Most bytes read from a local socket at once: one read fits the free window and, with its
// header, one multiplexer frame, and a fast sender costs few reads.
inline constexpr size_t kLocalReadSize = 64 << 10;

class Forwarder {
 public:
  virtual ~Forwarder() = default;
  // Starts taking local connections.
  virtual void Start() = 0;
  // An agent payload in order; false: not taken now (DataChannel::Redeliver offers it again).
  virtual bool OnStream(PayloadType type, std::string_view payload) = 0;
  // The channel has room for more messages.
  virtual void OnWritable() = 0;
  // Closes the listener and every local connection.
  virtual void Stop() = 0;
};

std::unique_ptr<Forwarder> NewBasicForwarder(DataChannel& channel, Listener& listener,
                                             std::ostream& out);
// `keepalive`: the interval of no-op frames, for agents that drop a silent session.
std::unique_ptr<Forwarder> NewMuxForwarder(boost::asio::io_context& io, DataChannel& channel,
                                           Listener& listener, std::ostream& out,
                                           std::optional<std::chrono::milliseconds> keepalive);

// What the agent's connection-failure flag makes the user see.
inline constexpr const char* kConnectFailedText =
    "Connection to destination port failed, check SSM Agent logs.";

// The window needed for one local read: its bytes cut into payloads, with a frame header.
inline constexpr size_t kReadSlots = (kLocalReadSize + 8 + kMaxPayload - 1) / kMaxPayload;

// The flag in a Flag payload, if it holds one.
std::optional<FlagValue> ReadFlag(std::string_view payload);

}  // namespace orvo::tunnel::session
