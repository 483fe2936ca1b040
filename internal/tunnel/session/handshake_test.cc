/*
 * Checks the handshake against hand-built agent requests: the response to a port action, the mode
 * and keepalive chosen at and around each version bound, the refusals with their error texts,
 * numeric version comparison, and reading the customer message.
 */
#include "internal/tunnel/session/handshake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/matchers/error_text.h"

namespace orvo::tunnel::session {
namespace {

using nlohmann::json;
using ::orvo::testing_support::ThrowsErrorText;

std::string Request(const std::string& agent_version, json actions) {
  return json{{"AgentVersion", agent_version}, {"RequestedClientActions", actions}}.dump();
}

// An empty `type` leaves the property out. That yields an empty port type and so the
// non-multiplexed mode.
json PortAction(const std::string& type = "LocalPortForwarding") {
  json properties = {{"portNumber", "3306"}, {"host", "db"}, {"localPortNumber", "0"}};
  if (!type.empty()) properties["type"] = type;
  return {{"ActionType", "SessionType"},
          {"ActionParameters", {{"SessionType", "Port"}, {"Properties", properties}}}};
}

TEST(Handshake, AnswersThePortSessionType) {
  Handshake handshake = AnswerHandshake(Request("3.2.1705.0", {PortAction()}));
  // The response is compared as parsed JSON, so key order and spacing in the dump do not matter.
  EXPECT_EQ(json::parse(handshake.response), (json{{"ClientVersion", "1.2.694.0"},
                                                   {"ProcessedClientActions",
                                                    {{{"ActionType", "SessionType"},
                                                      {"ActionStatus", 1},
                                                      {"ActionResult", nullptr},
                                                      {"Error", ""}}}},
                                                   {"Errors", nullptr}}));
  EXPECT_EQ(handshake.agent_version, "3.2.1705.0");
}

TEST(Handshake, ModeAndKeepaliveFollowTheAgentVersion) {
  struct {
    const char* version;
    std::string type;
    bool mux;
    bool keepalive;
  } cases[] = {
      {"3.0.100.0", "LocalPortForwarding", false, true},
      {"3.0.196.0", "LocalPortForwarding", false, true},  // not above
      {"3.0.196.1", "LocalPortForwarding", true, true},
      {"3.1.1000.0", "LocalPortForwarding", true, true},
      {"3.1.1511.0", "LocalPortForwarding", true, true},
      {"3.1.1511.1", "LocalPortForwarding", true, false},
      {"3.2.1705.0", "LocalPortForwarding", true, false},
      {"3.2.1705.0", "", false, false},                  // no port-forwarding type: plain streaming
      {"3.2.1705", "LocalPortForwarding", false, true},  // part counts differ
  };
  for (const auto& c : cases) {
    Handshake handshake = AnswerHandshake(Request(c.version, {PortAction(c.type)}));
    EXPECT_EQ(UsesMultiplexing(handshake), c.mux) << c.version << c.type;
    EXPECT_EQ(NeedsKeepalive(handshake), c.keepalive) << c.version << c.type;
  }
}

TEST(Handshake, RefusesWhatItCannotServe) {
  // The encryption case puts a valid port action first, which shows that a later action still
  // refuses the request. "not json" shows that unparsable text is reported with the object-check
  // message.
  struct {
    std::string request;
    const char* error;
  } cases[] = {
      {Request("3.2.1705.0",
               {PortAction(),
                {{"ActionType", "KMSEncryption"}, {"ActionParameters", {{"KMSKeyId", "k"}}}}}),
       "session encryption requested; not supported"},
      {Request("3.2.1705.0", json::array()), "unable to determine SessionType"},
      {Request("3.2.1705.0", {{{"ActionType", "SessionType"},
                               {"ActionParameters", {{"SessionType", "Standard_Stream"}}}}}),
       "handshake: unsupported session type \"Standard_Stream\""},
      {"not json", "handshake: request is no JSON object"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT([&] { AnswerHandshake(c.request); }, ThrowsErrorText(c.error)) << c.request;
  }
}

TEST(Handshake, VersionsCompareNumericallyPartByPart) {
  struct {
    const char* a;
    const char* b;
    bool above;
  } cases[] = {
      {"3.0.1000.0", "3.0.196.0", true}, {"3.0.196.0", "3.0.196.0", false},
      {"2.9.9999.9", "3.0.0.0", false},  {"3.0.196", "3.0.196.0", false},
      {"3.x.1.0", "3.0.196.0", false},   {"", "3.0.196.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionAbove(c.a, c.b), c.above) << c.a << " " << c.b;
}

TEST(Handshake, CustomerMessageIsReadWhenPresent) {
  EXPECT_EQ(CustomerMessage(R"({"HandshakeTimeToComplete":1,"CustomerMessage":"hi"})"), "hi");
  // A missing key and text that is not JSON both give an empty string, not an error.
  EXPECT_EQ(CustomerMessage(R"({"HandshakeTimeToComplete":1})"), "");
  EXPECT_EQ(CustomerMessage("garbage"), "");
}

}  // namespace
}  // namespace orvo::tunnel::session
