// The cluster tunnels as a user runs them: the cluster from its outpost on the fake platform, the
// session through the fake cloud and agent, and a TCP conversation through the local port.
#include "testing/tunnel/tunnel_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/scenario_builder.h"
#include "testing/net/echo_check.h"

namespace orvo::command::clustercmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing_support::Env;

// This is the outpost method prefix. Each case appends its own service's Get name to stub that
// method's answer.
const std::string kOutpost = testing_support::OutpostMethod("");

// The local port of the line "Listening on 127.0.0.1:P ...".
std::string ListeningPort(const std::string& out) {
  const std::string marker = "Listening on 127.0.0.1:";
  size_t at = out.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  return out.substr(at, out.find_first_not_of("0123456789", at) - at);
}

class ClusterTunnelTest : public testing_support::TunnelTest {};

TEST_F(ClusterTunnelTest, EachFamilyForwardsARandomPortToItsClustersEndpoint) {
  struct Case {
    std::vector<std::string> args;
    std::string get;  // the outpost's Get method and its answer
    json answer;
    std::string status;  // the first line
    std::string host;
    std::string remote_port;
  };
  // Read-write and read-only database cases pick different hosts from the same answer. Cache is
  // tested read-only, and opensearch expects remote port 443 with its single endpoint.
  const Case cases[] = {
      {{"database", "tunnel", "--id", "d1"},
       "DatabaseService/Get",
       {{"database", {{"id", "d1"}, {"primaryEndpoint", "db.rw"}, {"readerEndpoint", "db.ro"}}}},
       "Establishing tunnel to database d1",
       "db.rw",
       "3306"},
      {{"database", "tunnel", "--id", "d1", "--readonly"},
       "DatabaseService/Get",
       {{"database", {{"id", "d1"}, {"primaryEndpoint", "db.rw"}, {"readerEndpoint", "db.ro"}}}},
       "Establishing tunnel to database d1",
       "db.ro",
       "3306"},
      {{"cache", "tunnel", "--cache-id", "c1", "--readonly"},
       "CacheService/Get",
       {{"cache", {{"id", "c1"}, {"primaryEndpoint", "c.rw"}, {"readerEndpoint", "c.ro"}}}},
       "Establishing tunnel to cache c1",
       "c.ro",
       "6379"},
      {{"opensearch", "tunnel", "--id", "o1"},
       "OpensearchService/Get",
       {{"opensearch", {{"id", "o1"}, {"endpoint", "search.internal"}}}},
       "Establishing tunnel to opensearch o1",
       "search.internal",
       "443"},
  };
  for (const Case& c : cases) {
    // The trace names the family and whether --readonly was given, which tells the two database
    // cases apart.
    SCOPED_TRACE(c.args[0] + (c.args.back() == "--readonly" ? " read-only" : ""));
    // Each case starts its own fakes with only its Get answer stubbed.
    Env env = StartFakes({}, {{kOutpost + c.get, {{"response", c.answer}}}});
    auto orvo = StartTunnel(c.args, env);
    std::string port = ListeningPort(orvo->Stdout());
    ASSERT_FALSE(port.empty()) << orvo->Stdout();
    // An empty result from EchoCheck is the pass condition.
    EXPECT_EQ(testing_support::EchoCheck(std::stoi(port), 20000, 5000), "");
    // The interrupt must end orvo with status 0, because the interrupt scope turns Ctrl+C into a
    // clean close of the session.
    EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
    // \x1b[32m and \x1b[0m are the ANSI green and reset codes that ColoredLine puts around the
    // banner.
    EXPECT_THAT(orvo->Stdout(), ::testing::StartsWith("\x1b[32m" + c.status +
                                                      "\x1b[0m\n"
                                                      "Press Ctrl+C to close the tunnel\n"
                                                      "Tunnel will close if no connection is "
                                                      "established\n"));
    EXPECT_EQ(Flags(), std::vector<uint32_t>{2});  // the session was ended, not dropped
    auto started = cloud().Requests("StartSession");
    ASSERT_EQ(started.size(), 1u);
    // The session parameters must carry the case's endpoint, the family's remote port and the same
    // local port the output reported.
    EXPECT_EQ(
        started[0]["params"]["Parameters"],
        (json{{"host", {c.host}}, {"portNumber", {c.remote_port}}, {"localPortNumber", {port}}}));
    auto gets = platform().Requests(kOutpost + c.get);
    ASSERT_EQ(gets.size(), 1u);
    // args[3] is the value after the id flag, so the outpost's Get was asked for the cluster named
    // on the command line.
    EXPECT_EQ(gets[0]["id"], c.args[3]);
  }
}

TEST_F(ClusterTunnelTest, AReadOnlyTunnelWithoutAReaderEndpointStartsNoSession) {
  Env env = StartFakes(
      {}, {{kOutpost + "DatabaseService/Get",
            {{"response", {{"database", {{"id", "d1"}, {"primaryEndpoint", "db.rw"}}}}}}}});
  testing_support::Result r = Orvo({"database", "tunnel", "--id", "d1", "--readonly"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: tunnel failed: "));
  EXPECT_THAT(r.err, HasSubstr("no reader endpoint"));
  // A missing reader endpoint fails inside the tunnel step, before any session is started.
  EXPECT_TRUE(cloud().Requests("StartSession").empty());
}

TEST_F(ClusterTunnelTest, AFailedClusterLookupIsNamedByItsStep) {
  Env env = StartFakes({}, {{kOutpost + "CacheService/Get",
                             {{"error", {{"code", "NOT_FOUND"}, {"message", "no cache c9"}}}}}});
  testing_support::Result r = Orvo({"cache", "tunnel", "--cache-id", "c9"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: tunnel failed: get cache: "));
  EXPECT_THAT(r.err, HasSubstr("no cache c9"));
  // A failed lookup sends no cloud request at all. Its error is prefixed by both the tunnel step
  // and the get step.
  EXPECT_TRUE(cloud().Requests().empty());
}

}  // namespace
}  // namespace orvo::command::clustercmd
