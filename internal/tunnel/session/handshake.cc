/*
 * Answers the agent's handshake request and compares dotted versions. AnswerHandshake parses the
 * request JSON, accepts only port session-type actions, and records the agent version and port
 * type. It then builds a response that lists each accepted action as processed. VersionAbove,
 * built on ParseParts, then decides from that Handshake whether the multiplexed mode and the
 * keepalive apply.
 */
#include "internal/tunnel/session/handshake.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::tunnel::session {
namespace {

using nlohmann::json;

bool ParseParts(std::string_view version, std::vector<unsigned long long>& parts) {
  while (true) {
    size_t dot = version.find('.');
    std::string_view part = version.substr(0, dot);
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return false;
    parts.push_back(value);
    if (dot == std::string_view::npos) return true;
    version.remove_prefix(dot + 1);
  }
}

}  // namespace

Handshake AnswerHandshake(std::string_view request) {
  json parsed = encoding::ParseJson(request);
  if (!parsed.is_object()) throw Error("handshake: request is no JSON object");
  Handshake handshake;
  handshake.agent_version = encoding::JsonString(parsed, "AgentVersion");
  json processed = json::array();
  auto actions = parsed.find("RequestedClientActions");
  if (actions != parsed.end() && actions->is_array()) {
    // Actions are checked in order, and one bad action refuses the whole handshake even after an
    // accepted one. A second session-type action overwrites the fields read from the first and
    // gets its own processed entry.
    for (const json& action : *actions) {
      std::string type = encoding::JsonString(action, "ActionType");
      if (type == "KMSEncryption") throw Error("session encryption requested; not supported");
      if (type != "SessionType")
        throw Error("handshake: unsupported action " + encoding::Quote(type));
      const json& parameters = encoding::JsonMember(action, "ActionParameters");
      handshake.session_type = encoding::JsonString(parameters, "SessionType");
      if (handshake.session_type != "Port") {
        throw Error("handshake: unsupported session type " +
                    encoding::Quote(handshake.session_type));
      }
      handshake.port_type =
          encoding::JsonString(encoding::JsonMember(parameters, "Properties"), "type");
      processed.push_back(
          {{"ActionType", type}, {"ActionStatus", 1}, {"ActionResult", nullptr}, {"Error", ""}});
    }
  }
  // Also reached when the action list is missing or is not an array.
  if (handshake.session_type.empty()) throw Error("unable to determine SessionType");
  handshake.response = json{
      {"ClientVersion", kClientVersion},
      {"ProcessedClientActions", processed},
      {"Errors", nullptr}}.dump();
  return handshake;
}

std::string CustomerMessage(std::string_view complete) {
  return encoding::JsonString(encoding::ParseJson(complete), "CustomerMessage");
}

bool VersionAbove(std::string_view a, std::string_view b) {
  std::vector<unsigned long long> left, right;
  if (!ParseParts(a, left) || !ParseParts(b, right) || left.size() != right.size()) return false;
  return left > right;
}

bool UsesMultiplexing(const Handshake& handshake) {
  return handshake.port_type == "LocalPortForwarding" &&
         VersionAbove(handshake.agent_version, "3.0.196.0");
}

// An unreadable agent version, or one with a different count of parts, is never above the bound,
// so it gets the keepalive.
bool NeedsKeepalive(const Handshake& handshake) {
  return !VersionAbove(handshake.agent_version, "3.1.1511.0");
}

}  // namespace orvo::tunnel::session
