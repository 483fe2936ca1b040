// The end-to-end fixture of the tunnel commands: a signed-in user of outpost "op1" (account
// 222222222222, region eu-west-1) whose bastion's session runs through the fake agent.
//
//   class DatabaseTunnelTest : public testing_support::TunnelTest {};
//   TEST_F(DatabaseTunnelTest, ...) {
//     Env env = StartFakes({}, {{"/corvana.stellarch.v202307.DatabaseService/Get", {...}}});
//     auto orvo = StartTunnel({"database", "tunnel", ...}, env);  // once it listens
//     EXPECT_EQ(EchoCheck(port, 1000, 100), "");
//     EXPECT_EQ(orvo->Interrupt(), 0);
//     EXPECT_EQ(agent().Flags(), std::vector<uint32_t>{2});
//   }
// Register with orvo_e2e_test(... DEPS orvo_testing_tunnel PROPERTIES FIXTURES_REQUIRED
// orvo_signin_peer).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"
#include "testing/fakeagent/fakeagent.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/keyset/test_key_set.h"

namespace orvo::testing_support {

class TunnelTest : public OrvoTest {
 protected:
  static constexpr const char* kOutpostGet =
      "/corvana.stellarch.controlplane.v202310.OutpostService/Get";

  // Starts the agent with `agent_flags`, the platform answering `methods` (the outpost lookup
  // is answered unless `methods` names it) and the fake cloud; gives the user's settings, with
  // the global outpost setting "op1".
  Env StartFakes(const std::vector<std::string>& agent_flags = {},
                 nlohmann::json methods = nlohmann::json::object());
  // Starts orvo with `args` and returns once it printed the line of its local address.
  std::unique_ptr<BackgroundProcess> StartTunnel(const std::vector<std::string>& args,
                                                 const Env& env);

  // The stream address StartSession answers: the agent's own, unless a fixture puts something in
  // between (called once the agent runs).
  virtual std::string SessionStreamUrl() { return agent_->StreamUrl(); }

  fakeagent::FakeAgent& agent() { return *agent_; }
  fakeaws::FakeAws& cloud() { return *cloud_; }
  // The flags the agent received, in order (2: the session was terminated).
  std::vector<uint32_t> Flags();

 private:
  TestKeySet key_set_;
  std::unique_ptr<fakeagent::FakeAgent> agent_;
  std::unique_ptr<fakeaws::FakeAws> cloud_;
};

}  // namespace orvo::testing_support
