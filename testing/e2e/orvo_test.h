// The end-to-end fixture: the orvo binary of this build run as a user runs it, against the fake
// platform program over TLS and the sign-in peer, each test with a home of its own.
//
// What a run gets:
//   - the arguments as given (no shell), standard input as given (empty by default);
//   - a clean environment: PATH and TMPDIR of the test, HOME the test's scratch home, and the
//     settings the test passes (ClientCredentials(), BrowserSignIn(), its own);
//   - an end after 120 s should it hang (exit status 124): a sign-in waits without a limit;
//   - the working directory of the test, or the one the fixture names (RunIn; not in a pane).
// The platform and the peer run only when the test starts them (StartPlatform, StartPeer), or,
// for the peer, when a sign-in needs it; both stop, and the home goes, with the test. Every run
// is a separate process, so settings never leak from one to the next.
//
// Tests built on it need the sign-in peer's npm packages when they start the peer: register
// them with PROPERTIES FIXTURES_REQUIRED orvo_signin_peer.
//
// A group's fixture names its command words and, when its tests watch the sign-in, the settings
// Run passes; the rest of it is its scenario. Usage, with orvo_e2e_test(NAME instance_list_test
// SOURCES list_test.cc PROPERTIES FIXTURES_REQUIRED orvo_signin_peer) in CMake:
//
//   const std::string kSearch = ControlplaneMethod("InstanceService/Search");
//
//   class InstanceListTest : public testing_support::OrvoTest {
//    protected:
//     InstanceListTest() : OrvoTest({"instance"}) {}
//     Env Settings() override { return ClientCredentials(); }
//   };
//
//   TEST_F(InstanceListTest, PrintsTheInstancesFound) {
//     StartPlatform(ScenarioBuilder().Answer(kSearch, {{"instances", {{{"name", "shop-a"}}}}})
//                       .Json());
//     Result r = Run({"list"});
//     EXPECT_EQ(r.status, 0) << r.err;
//     EXPECT_NE(PlainText(r.out).find("shop-a"), std::string::npos) << r.out;
//     EXPECT_EQ(platform().Methods(), std::vector<std::string>{kSearch});
//     EXPECT_EQ(platform().Authorizations()[0], "Bearer " + IssuedToken());
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/auth/state_file.h"
#include "testing/e2e/fake_platform.h"
#include "testing/e2e/orvo_pane.h"
#include "testing/oauth/signin_peer.h"
#include "testing/process/background.h"
#include "testing/process/files.h"
#include "testing/process/output.h"
#include "testing/process/run.h"

namespace orvo::testing_support {

// Runs the orvo binary of this build with `args`, ended after 120 s should it hang.
Result RunOrvo(const std::vector<std::string>& args, const RunOptions& options = {});

class OrvoTest : public ::testing::Test {
 protected:
  // `command`: the words Run puts before its arguments ("rate-limit").
  explicit OrvoTest(std::vector<std::string> command = {}) : command_(std::move(command)) {}

  // The machine client the default peer knows.
  static constexpr const char* kClientId = "machine";
  static constexpr const char* kClientSecret = "s3cret-value";

  // Starts the fake platform with `scenario_json`, in place of one started before.
  FakePlatform& StartPlatform(std::string_view scenario_json);
  // The platform started last; fails the test (throws) when none was started.
  FakePlatform& platform();

  // Starts the sign-in peer with server.js's `flags`, in place of one started before. Without
  // flags it knows kClientId with kClientSecret.
  SigninPeer& StartPeer(const std::vector<std::string>& flags = {"--client-id", kClientId,
                                                                 "--client-secret", kClientSecret});
  // The peer started last, or the default one, started now.
  SigninPeer& peer();
  bool has_peer() const { return peer_ != nullptr; }
  // The access token of the peer's last token answer.
  std::string IssuedToken();

  // The scratch home of every run.
  const ScratchDir& home() const { return home_; }
  // The token state file under the home, where orvo keeps a browser sign-in.
  std::filesystem::path StateFile() const;

  // A machine signed in with kClientId's client credentials at the peer, and pointed at the
  // platform (when one runs) with verified TLS.
  Env ClientCredentials();
  // A user whose browser sign-in `stored` is in the state file, refreshed at the peer when it
  // has expired, with no browser on PATH; pointed at the platform as ClientCredentials is.
  Env BrowserSignIn(const auth::StoredToken& stored);
  // An operator whose stored sign-in is still valid, so no sign-in peer is needed; pointed at the
  // platform as ClientCredentials is.
  Env Operator();

  // The settings every Run passes beneath its own: Operator() unless the fixture says otherwise.
  virtual Env Settings() { return Operator(); }
  // Runs orvo with the fixture's command words and then `args`, and `extra` over Settings().
  Result Run(const std::vector<std::string>& args, const Env& extra = {},
             const std::string& stdin_text = "");
  // Orvo, Run and StartOrvo run orvo in `dir` from now on.
  void RunIn(std::filesystem::path dir) { working_dir_ = std::move(dir); }

  // Runs orvo with `args` and the settings `env` as the contract above says.
  Result Orvo(const std::vector<std::string>& args, const Env& env = {},
              const std::string& stdin_text = "");
  // Starts orvo as Orvo does and lets it run, for a test that acts while it waits.
  std::unique_ptr<BackgroundProcess> StartOrvo(const std::vector<std::string>& args,
                                               const Env& env = {});
  // Starts orvo as Orvo does, in a terminal of its own (orvo_pane.h), for its questions.
  std::unique_ptr<OrvoPane> StartOrvoInPane(const std::vector<std::string>& args,
                                            const Env& env = {});

 private:
  Env WithPlatform(Env env);
  void StoreSignIn(const auth::StoredToken& stored);
  std::vector<std::string> Bounded(const std::vector<std::string>& args) const;
  RunOptions Options(const Env& env, const std::string& stdin_text = "") const;

  std::vector<std::string> command_;
  std::filesystem::path working_dir_;
  ScratchDir home_;
  std::unique_ptr<SigninPeer> peer_;
  std::unique_ptr<FakePlatform> platform_;
};

}  // namespace orvo::testing_support
