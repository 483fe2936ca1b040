// End-to-end tests of `orvo mail`: the built binary against the fake platform, the confirmation
// answered in a tmux pane.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/e2e/expected_output.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::mailcmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::OutpostMethod;
using testing_support::PlainBox;
using testing_support::Result;
using testing_support::ScenarioBuilder;
using Strings = std::vector<std::string>;

// The instance every scenario returns from the instance search; the tests pass it as
// --instance-id.
const std::string kInstanceId = "inst-aaaaaaaaaaaaaaa01";
const std::string kInstanceSearch = ControlplaneMethod("InstanceService/Search");
// Full method names as the platform scenario records them, used to read back the requests each
// method received.
const std::string kCreate = OutpostMethod("MailService/CreateMailConfig");
const std::string kDelete = OutpostMethod("MailService/DeleteMailConfig");
const std::string kGet = OutpostMethod("MailService/GetMailConfig");
const std::string kList = OutpostMethod("MailService/ListMailConfigs");
// The exact output ChooseDomain gives when no domain is selectable.
const std::string kNoDomains = PlainBox("No custom domains connected to this instance.");

// The instance on outpost op1 with these custom domains.
ScenarioBuilder Platform(const Strings& domains = {"shop.example.com", "a.stellarch.example"}) {
  // Each custom domain becomes an object with only its domain field; the default list holds one
  // custom and one platform domain, so one stays selectable.
  json custom = json::array();
  for (const std::string& domain : domains) custom.push_back({{"domain", domain}});
  ScenarioBuilder scenario;
  scenario.Answer(
      kInstanceSearch,
      {{"instances",
        {{{"instanceId", kInstanceId}, {"outpostId", "op1"}, {"customDomains", custom}}}}});
  return scenario;
}

// The outpost answer in the JSON form of the DNS records, with TTLs as strings; the tables show
// them as right-aligned numbers.
const json kRecords = json::parse(R"({
    "spfRecord": {"name": "shop.example.com", "type": "TXT", "value": "v=spf1 -all", "ttl": "300"},
    "dmarcRecord": {"name": "_dmarc.shop.example.com", "type": "TXT", "value": "v=DMARC1", "ttl": "3600"},
    "dkimRecords": [{"name": "k1._domainkey", "type": "CNAME", "value": "k1.dkim", "ttl": "60"},
                    {"name": "k2._domainkey", "type": "CNAME", "value": "k2.dkim", "ttl": "60"}]})");

class MailTest : public testing_support::OrvoTest {};

TEST_F(MailTest, CreateConfigTakesAnyDomainAndShowsTheRecordsToCreate) {
  // The create call is answered with the records, while the instance search comes from Platform().
  StartPlatform(Platform().Answer(kCreate, kRecords).Json());
  Result r =
      Orvo({"mail", "create-config", "--instance-id", kInstanceId, "--domain", "other.example.org"},
           ClientCredentials());
  EXPECT_EQ(r.status, 0) << r.err;
  // The success box, the header line, then SPF, DMARC and the DKIM rows numbered in order.
  EXPECT_EQ(r.out,
            PlainBox("mail config other.example.org has been created for instace " + kInstanceId) +
                "The following DNS records need to be created\n" +
                R"(┌────────────────┬─────────────────────────┬───────┬──────┬─────────────┐
│ DESCRIPTION    │ RECORD NAME             │ TYPE  │  TTL │ VALUE       │
├────────────────┼─────────────────────────┼───────┼──────┼─────────────┤
│ SPF record     │ shop.example.com        │ TXT   │  300 │ v=spf1 -all │
│ DMARC record   │ _dmarc.shop.example.com │ TXT   │ 3600 │ v=DMARC1    │
│ DKIM record #1 │ k1._domainkey           │ CNAME │   60 │ k1.dkim     │
│ DKIM record #2 │ k2._domainkey           │ CNAME │   60 │ k2.dkim     │
└────────────────┴─────────────────────────┴───────┴──────┴─────────────┘
)");
  // The domain sent is the flag's, though it is not among the instance's custom domains.
  EXPECT_EQ(platform().Requests(kCreate)[0],
            json({{"instanceId", kInstanceId}, {"domain", "other.example.org"}}));
}

TEST_F(MailTest, GetConfigShowsAbsentRecordsAsEmptyRows) {
  // No SPF or DMARC in the answer, and the third DKIM record has no ttl.
  json answer = {{"dkimRecords", kRecords["dkimRecords"]}, {"sesSourceArn", "arn:x"}};
  answer["dkimRecords"].push_back({{"name", "k3"}, {"type", "CNAME"}, {"value", "k3.dkim"}});
  StartPlatform(Platform().Answer(kGet, answer).Json());
  Result r =
      Orvo({"mail", "get-config", "--instance-id", kInstanceId, "--domain", "not-listed.org"},
           ClientCredentials());
  EXPECT_EQ(r.status, 0) << r.err;
  // Absent records still get their rows, with empty text and a TTL of 0.
  EXPECT_EQ(r.out, R"(┌────────────────┬───────────────┬───────┬─────┬─────────┐
│ DESCRIPTION    │ RECORD NAME   │ TYPE  │ TTL │ VALUE   │
├────────────────┼───────────────┼───────┼─────┼─────────┤
│ SPF record     │               │       │   0 │         │
│ DMARC record   │               │       │   0 │         │
│ DKIM record #1 │ k1._domainkey │ CNAME │  60 │ k1.dkim │
│ DKIM record #2 │ k2._domainkey │ CNAME │  60 │ k2.dkim │
│ DKIM record #3 │ k3            │ CNAME │   0 │ k3.dkim │
└────────────────┴───────────────┴───────┴─────┴─────────┘
)");
  EXPECT_EQ(platform().Requests(kGet)[0],
            json({{"instanceId", kInstanceId}, {"domain", "not-listed.org"}}));
}

// Only the exact platform suffixes are left out; with nothing left there is nothing to choose,
// whatever the flag says.
TEST_F(MailTest, DomainChoiceLeavesOutThePlatformsOwnDomains) {
  // selectable tells whether any domain survives the filter, not whether the flag's domain does.
  struct Case {
    Strings domains;
    bool selectable;
  };
  // The differently cased shop.Stellarch.example is kept, so only the third case has a choice; the
  // flag names shop.example.com in every case.
  const Case cases[] = {
      {{}, false},
      {{"a.stellarch.example", "b.staging.stellarch.example"}, false},
      {{"a.stellarch.example", "shop.Stellarch.example"}, true},
  };
  for (const Case& c : cases) {
    // A fresh platform per case, so the request counts below start at zero.
    StartPlatform(Platform(c.domains).Json());
    const Strings flags = {"--instance-id", kInstanceId, "--domain", "shop.example.com"};
    Strings get = {"mail", "get-config"}, remove = {"mail", "delete-config"};
    get.insert(get.end(), flags.begin(), flags.end());
    remove.insert(remove.end(), flags.begin(), flags.end());

    Result got = Orvo(get, ClientCredentials());
    EXPECT_EQ(got.status, 0) << got.err;
    if (c.selectable) {
      EXPECT_NE(got.out.find("│ SPF record "), std::string::npos) << got.out;
    } else {
      // With nothing selectable only the notice is printed and the outpost is never asked.
      EXPECT_EQ(got.out, kNoDomains);
    }
    // Off a terminal the question counts as no: nothing printed, nothing deleted.
    Result removed = Orvo(remove, ClientCredentials());
    EXPECT_EQ(removed.status, 0) << removed.err;
    // delete-config runs off a terminal here, so the confirmation is declined without output.
    EXPECT_EQ(removed.out, c.selectable ? "" : kNoDomains);

    EXPECT_EQ(platform().Requests(kGet).size(), c.selectable ? 1u : 0u);
    // No case deletes: either no domain is selectable or the declined question stops it first.
    EXPECT_TRUE(platform().Requests(kDelete).empty());
  }
}

TEST_F(MailTest, GetConfigOffATerminalNeedsTheDomainFlag) {
  StartPlatform(Platform().Json());
  Result r = Orvo({"mail", "get-config", "--instance-id", kInstanceId}, ClientCredentials());
  // Off a terminal a missing prompt flag fails the command instead of asking.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: flag domain is required\n");
  // Only the instance search ran; the outpost was never reached.
  EXPECT_EQ(platform().Methods(), Strings{kInstanceSearch});
}

TEST_F(MailTest, DeleteConfigAfterYes) {
  StartPlatform(Platform().Json());
  // The tmux pane gives the command a terminal, so the confirmation is really asked.
  auto pane = StartOrvoInPane(
      {"mail", "delete-config", "--instance-id", kInstanceId, "--domain", "shop.example.com"},
      ClientCredentials());
  ASSERT_TRUE(pane->tmux().WaitFor("This will delete the mail config")) << pane->tmux().Capture();
  // Answering y lets the delete go through.
  pane->tmux().SendText("y");
  EXPECT_EQ(pane->Wait(), 0) << pane->tmux().Capture();
  EXPECT_EQ(pane->Stdout(),
            PlainBox("mail config shop.example.com has been removed for instace " + kInstanceId));
  EXPECT_EQ(platform().Requests(kDelete)[0],
            json({{"instanceId", kInstanceId}, {"domain", "shop.example.com"}}));
}

TEST_F(MailTest, ListConfigs) {
  // A fractional-second time, the year-one instant, a whole-second time and an unset time.
  const json configs = json::parse(R"({"mailConfigs": [
      {"domain": "shop.example.com", "sesSourceArn": "arn:ses:1", "verified": true,
       "lastVerifiedAt": "2024-03-05T14:07:09.500Z"},
      {"domain": "b.example.com", "lastVerifiedAt": "0001-01-01T00:00:00Z"},
      {"domain": "c.example.com", "verified": true, "lastVerifiedAt": "2024-03-05T14:07:09Z"},
      {"domain": "d.example.com"}]})");
  StartPlatform(Platform().Answer(kList, configs).Json());
  Result r = Orvo({"mail", "list-configs", "--instance-id", kInstanceId}, ClientCredentials());
  EXPECT_EQ(r.status, 0) << r.err;
  // The year-one instant and the unset field both show "-", a missing verified reads false and the
  // fractional second keeps its .5.
  EXPECT_EQ(r.out,
            R"(┌──────────────────┬────────────────┬──────────┬─────────────────────────────────┐
│ DOMAIN           │ SES SOURCE ARN │ VERIFIED │ LAST VERIFIED                   │
├──────────────────┼────────────────┼──────────┼─────────────────────────────────┤
│ shop.example.com │ arn:ses:1      │ true     │ 2024-03-05 14:07:09.5 +0000 UTC │
│ b.example.com    │                │ false    │ -                               │
│ c.example.com    │                │ true     │ 2024-03-05 14:07:09 +0000 UTC   │
│ d.example.com    │                │ false    │ -                               │
└──────────────────┴────────────────┴──────────┴─────────────────────────────────┘
)");
  EXPECT_EQ(platform().Requests(kList)[0], json({{"instanceId", kInstanceId}}));

  // A scenario without a list answer gives an empty response, which prints the info box.
  StartPlatform(Platform().Json());
  Result none = Orvo({"mail", "list-configs", "--instance-id", kInstanceId}, ClientCredentials());
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, PlainBox("No mail configs found"));
}

}  // namespace
}  // namespace orvo::command::mailcmd
