// `instance connect-domain` and `instance redirect-domain` end to end: their requests to the
// instance's outpost, every answer given by flags.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// The full method names the fake platform records, compared against Requests and Actions below.
const std::string kAssign = OutpostMethod("InstanceDomainService/Assign");
const std::string kSetRedirect = OutpostMethod("InstanceDomainService/SetRedirect");

class InstanceDomainTest : public InstanceCommandTest {};

// Table-driven: each case starts a fresh platform so that requests and actions never carry over
// from the previous case.
TEST_F(InstanceDomainTest, ConnectAndRedirectSendWhatTheFlagsSay) {
  struct Case {
    Strings args;
    std::string method;
    json request;
    std::string line;
  };
  const std::string connected = kGreen + "Connection successful." + kReset + "\n";
  const std::string redirected = kGreen + "Redirect set successful." + kReset + "\n";
  const Case cases[] = {
      {{"connect-domain", "--domain", "www.shop.example"},
       kAssign,
       {{"instanceId", kInstanceId}, {"domain", "www.shop.example"}},
       connected},
      {{"connect-domain", "--domain", "shop.example", "--redirect-to", "www.shop.example"},
       kAssign,
       {{"instanceId", kInstanceId},
        {"domain", "shop.example"},
        {"redirectTo", "www.shop.example"}},
       connected},
      {{"redirect-domain", "--domain", "shop.example", "--redirect-to", "www.shop.example"},
       kSetRedirect,
       {{"instanceId", kInstanceId},
        {"domain", "shop.example"},
        {"redirectTo", "www.shop.example"}},
       redirected},
      {{"redirect-domain", "--domain", "a.example", "--redirect-to", "b.example", "--permanent"},
       kSetRedirect,
       {{"instanceId", kInstanceId},
        {"domain", "a.example"},
        {"redirectTo", "b.example"},
        {"permanentRedirect", true}},
       redirected},
  };
  for (const Case& c : cases) {
    Start();
    Strings args = {"instance", "--instance-id", kInstanceId};
    // Puts the subcommand right after "instance". For example, {"connect-domain", "--domain", "x"}
    // becomes {"instance", "connect-domain", "--domain", "x", "--instance-id", kInstanceId}.
    args.insert(args.begin() + 1, c.args.begin(), c.args.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
    // Exactly one request must arrive, with exactly these fields. A flag left unset must not
    // appear as a key: there is no redirectTo in the first case and no permanentRedirect without
    // --permanent.
    EXPECT_EQ(platform().Requests(c.method), std::vector<json>{c.request});
    EXPECT_EQ(Actions(), Strings{c.method});
  }
}

// The domain and the target are asked for when not given, which needs a terminal.
TEST_F(InstanceDomainTest, MissingDomainOrTargetOffATerminalSendsNothing) {
  // Each case leaves out either the domain or the redirect target. Off a terminal, the prompt that
  // would ask for it fails with exit 1, and no action reaches the platform.
  for (const Strings& args :
       {Strings{"connect-domain"}, Strings{"redirect-domain", "--domain", "a.example"},
        Strings{"redirect-domain", "--redirect-to", "b.example"}}) {
    Start();
    Strings full = {"instance", "--instance-id", kInstanceId};
    full.insert(full.begin() + 1, args.begin(), args.end());
    Result r = Run(full);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err,
              "Error: standard input is not a terminal (give the value by its flag; see --help)\n");
    EXPECT_TRUE(Actions().empty());
  }
}

}  // namespace
}  // namespace orvo::command::instancecmd
