// The handshake of the data channel: the agent's request, this client's response and the
// choices that follow from the agent's version.
#pragma once

#include <string>
#include <string_view>

namespace orvo::tunnel::session {

// What the agent is told this client is; the agent picks its port mode and multiplexer
// keepalive from it, so it must be a release new enough for both.
inline constexpr const char* kClientVersion = "1.2.694.0";

struct Handshake {
  std::string agent_version;
  std::string session_type;  // "Port"
  std::string port_type;     // "LocalPortForwarding" for port forwarding
  std::string response;      // the HandshakeResponse payload
};

// Reads a HandshakeRequest payload and makes the response. Throws orvo::Error for a request
// that cannot be read, one that asks for session encryption ("session encryption requested;
// not supported") or for a session type other than port forwarding.
Handshake AnswerHandshake(std::string_view request);

// The CustomerMessage of a HandshakeComplete payload, empty when there is none.
std::string CustomerMessage(std::string_view complete);

// Whether dotted version `a` is above `b`, part by part as numbers; versions with a different
// count of parts, or parts that are no numbers, never are.
bool VersionAbove(std::string_view a, std::string_view b);

// Multiplexed port forwarding: agents above 3.0.196.0, for local port forwarding.
bool UsesMultiplexing(const Handshake& handshake);
// Agents up to 3.1.1511.0 drop a multiplexed session that hears nothing for 30 s.
bool NeedsKeepalive(const Handshake& handshake);

}  // namespace orvo::tunnel::session
