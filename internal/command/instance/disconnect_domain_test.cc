// `instance disconnect-domain` end to end off a terminal: the offered domains, the given
// domain, the notice; the prompt itself is tested in tmux.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// The outpost's wire paths, used to filter the recorded calls.
const std::string kGet = OutpostMethod("InstanceService/Get");
const std::string kUnassign = OutpostMethod("InstanceDomainService/Unassign");
// The exact box InfoBox draws around the notice, compared byte for byte.
const std::string kNotice =
    "╭───────────────────────────────────────────────╮\n"
    "│ No custom domains connected to this instance. │\n"
    "╰───────────────────────────────────────────────╯\n";

// Builds the fake outpost's Get answer: each name becomes one customDomains entry, in the given
// order.
json Domains(const Strings& domains) {
  json list = json::array();
  for (const std::string& domain : domains) list.push_back({{"domain", domain}});
  return {{"response", {{"customDomains", list}}}};
}

class InstanceDisconnectDomainTest : public InstanceCommandTest {
 protected:
  // Appends `more` to the fixed arguments and runs as the operator, with `env` added to the
  // settings.
  Result Disconnect(const Strings& more, const Env& env = {}) {
    Strings args = {"instance", "disconnect-domain", "--instance-id", kInstanceId};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args, env);
  }
};

TEST_F(InstanceDisconnectDomainTest, GivenDomainMustBeAnOfferedOne) {
  struct Case {
    std::string domain;
    std::string error;  // empty: disconnected
  };
  // The Get answer below lists all five names, so each rejected case is a name the filter drops or
  // one never listed, and not one missing from the answer.
  const Case cases[] = {
      {"www.shop.example", ""},
      // Differs from a platform suffix in letter case only: a custom domain.
      {"shop-a.Stellarch.example", ""},
      {"shop-a.stellarch.example",
       "Error: domain \"shop-a.stellarch.example\" is not a custom domain connected to this "
       "instance\n"},
      {"shop-a.staging.stellarch.example",
       "Error: domain \"shop-a.staging.stellarch.example\" is not a custom domain connected to "
       "this instance\n"},
      {"other.example",
       "Error: domain \"other.example\" is not a custom domain connected to this instance\n"},
  };
  for (const Case& c : cases) {
    // Restarted per case, so the request lists below hold only this case's calls.
    Start({{kGet, Domains({"shop-a.stellarch.example", "www.shop.example",
                           "shop-a.staging.stellarch.example", "shop-a.Stellarch.example"})}});
    Result r = Disconnect({"--domain", c.domain});
    // The Get is sent once even when the domain is rejected, because the check runs on the fetched
    // list.
    EXPECT_EQ(platform().Requests(kGet), (std::vector<json>{json{{"instanceId", kInstanceId}}}));
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, kGreen + "Disconnect successful." + kReset + "\n");
      EXPECT_EQ(platform().Requests(kUnassign),
                (std::vector<json>{json{{"instanceId", kInstanceId}, {"domain", c.domain}}}));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.error);
      // A rejected domain leads to no Unassign.
      EXPECT_TRUE(platform().Requests(kUnassign).empty()) << c.domain;
    }
  }
}

TEST_F(InstanceDisconnectDomainTest, NoCustomDomainGivesTheNotice) {
  // Two inputs give the notice: no domains, and only platform-suffix names, one of them a bare
  // suffix.
  for (const Strings& domains :
       {Strings{}, Strings{"shop-a.stellarch.example", ".staging.stellarch.example"}}) {
    Start({{kGet, Domains(domains)}});
    Result r = Disconnect({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kNotice);
    // Actions leaves out the picker lookups, so this proves the Get was the only other call.
    EXPECT_EQ(Actions(), Strings{kGet});
  }
}

TEST_F(InstanceDisconnectDomainTest, SuffixesAreASetting) {
  Start({{kGet, Domains({"shop-a.stellarch.example", "www.shop.example"})}});
  Env env = {{"ORVO_SHOP-DOMAIN-SUFFIXES", ".shop.example,.stellarch.example"}};
  Result r = Disconnect({}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kNotice);
  // The given domain is rejected too, since it is no longer among the offered ones.
  Result given = Disconnect({"--domain", "www.shop.example"}, env);
  EXPECT_EQ(given.status, 1);
  // The platform is not restarted between the two runs, so this covers both of them.
  EXPECT_TRUE(platform().Requests(kUnassign).empty());
}

TEST_F(InstanceDisconnectDomainTest, PromptOffATerminalSendsNothing) {
  Start({{kGet, Domains({"www.shop.example"})}});
  Result r = Disconnect({});
  EXPECT_EQ(r.status, 1);
  // Off a terminal the prompt fails with its own error, not with "no domain selected", because
  // only an abort is caught.
  EXPECT_EQ(r.err,
            "Error: standard input is not a terminal (give the value by its flag; see --help)\n");
  EXPECT_EQ(Actions(), Strings{kGet});
}

}  // namespace
}  // namespace orvo::command::instancecmd
