// End-to-end tests of `orvo rate-limit` off a terminal: the built binary against the fake
// platform. The forms and questions under a terminal: ratelimit_tmux_test.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::ratelimitcmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing_support::ControlplaneMethod;
using testing_support::Env;
using testing_support::FailureAnswer;
using testing_support::Result;

// Wire paths of the four control plane methods. The fake platform keys its configured answers and
// its record of calls by these paths.
const std::string kList = ControlplaneMethod("RateLimitService/ListRules");
const std::string kGet = ControlplaneMethod("RateLimitService/GetRule");
const std::string kDelete = ControlplaneMethod("RateLimitService/DeleteRule");
const std::string kCreate = ControlplaneMethod("RateLimitService/CreateRule");

// Sets every field, with two conditions from different sources. Its priority of 10 ties with
// kSearchRule, so the list's tie order and its multi-line conditions cell both show.
const json kMailRule = {
    {"id", "mail_limit"},
    {"createdAt", "2024-03-05T14:07:09Z"},
    {"method", "POST"},
    {"path", "/api/_action/mail-template/send"},
    {"limit", "200/m"},
    {"identifiers", {"host", "client_ip"}},
    {"priority", "10"},
    {"conditions",
     {{{"field", "instance_id"}, {"value", "abc123"}, {"operator", "eq"}, {"source", "context"}},
      {{"field", "X-Api"}, {"value", "k"}, {"operator", "regex"}, {"source", "header"}}}},
    {"stage", "fetch"}};
// Has no createdAt and no conditions, so the list shows the zero time and an empty conditions
// cell. Its priority of 50 puts it first.
const json kLoginRule = {{"id", "login"},
                         {"method", "GET"},
                         {"path", "/login"},
                         {"limit", "5/s"},
                         {"priority", "50"},
                         {"stage", "recv"},
                         {"identifiers", {"useragent"}}};
// Priority 10 like kMailRule and given after it, so a stable sort must keep mail_limit above
// search.
const json kSearchRule = {{"id", "search"},  {"createdAt", "2024-12-31T23:59:00Z"},
                          {"method", "GET"}, {"path", "/search"},
                          {"limit", "1/h"},  {"priority", "10"},
                          {"stage", "fetch"}};

// Wraps rules in the shape of a ListRules answer for the fake platform.
json Rules(const json& rules) { return {{"response", {{"rules", rules}}}}; }

class RateLimitTest : public testing_support::OrvoTest {
 protected:
  RateLimitTest() : OrvoTest({"rate-limit"}) {}
  Env Settings() override { return ClientCredentials(); }

  // Starts the platform answering `methods` (wire path to answer).
  void Start(const json& methods = json::object()) {
    // Each call starts a new platform. A test can call Start twice, and the calls recorded
    // afterwards belong only to the second run.
    StartPlatform(json{{"methods", methods}}.dump());
  }
};

TEST_F(RateLimitTest, ListSortsByPriorityAndShowsConditionsOnLinesOfTheirOwn) {
  // The platform returns mail, login and search in that order. The table must show login (50)
  // first, then mail_limit and search (both 10) in their original order.
  Start({{kList, Rules({kMailRule, kLoginRule, kSearchRule})}});
  Result r = Run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // mail_limit's second condition goes on a continuation row with every other cell blank.
  EXPECT_EQ(r.out,
            "┌────────────┬───────┬──────────────────────────────────────┬─────────────────────┬───"
            "────┬─────────────────┬──────────┬────────────────────────┐\n"
            "│ ID         │ STAGE │ ROUTE                                │ CREATED AT          │ "
            "LIMIT │ IDENTIFIERS     │ PRIORITY │ CONDITIONS             │\n"
            "├────────────┼───────┼──────────────────────────────────────┼─────────────────────┼───"
            "────┼─────────────────┼──────────┼────────────────────────┤\n"
            "│ login      │ recv  │ GET /login                           │ 01 Jan 70 00:00 UTC │ "
            "5/s   │ useragent       │       50 │                        │\n"
            "│ mail_limit │ fetch │ POST /api/_action/mail-template/send │ 05 Mar 24 14:07 UTC │ "
            "200/m │ host, client_ip │       10 │ 1. instance_id==abc123 │\n"
            "│            │       │                                      │                     │   "
            "    │                 │          │ 2. X-Apik              │\n"
            "│ search     │ fetch │ GET /search                          │ 31 Dec 24 23:59 UTC │ "
            "1/h   │                 │       10 │                        │\n"
            "└────────────┴───────┴──────────────────────────────────────┴─────────────────────┴───"
            "────┴─────────────────┴──────────┴────────────────────────┘\n");
  // Listing takes exactly one ListRules call.
  EXPECT_EQ(platform().Methods(), std::vector<std::string>{kList});
}

TEST_F(RateLimitTest, ListWithoutRulesAndWithAFailure) {
  Start();
  // With no answer configured, ListRules returns no rules.
  Result empty = Run({"list"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_THAT(empty.out, HasSubstr("│ ID │ STAGE │ ROUTE │ CREATED AT │"));
  // Only the header box remains: top border, titles and bottom border, three lines in all.
  EXPECT_EQ(std::count(empty.out.begin(), empty.out.end(), '\n'), 3);

  // A failing ListRules exits with status 1, leaves standard output empty and writes the RPC
  // status to standard error.
  Start({{kList, FailureAnswer("UNAVAILABLE", "down")}});
  Result failed = Run({"list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "Error: rpc error: code = Unavailable desc = down\n");
}

TEST_F(RateLimitTest, Show) {
  // show prints the rule as a two-column box, then a conditions table that includes the source
  // column list leaves out.
  Start({{kGet, {{"response", {{"rule", kMailRule}}}}}});
  Result r = Run({"show", "--rule-id", "mail_limit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "┌─────────────┬──────────────────────────────────────┐\n"
            "│ ID          │ mail_limit                           │\n"
            "│ Stage       │ fetch                                │\n"
            "│ Route       │ POST /api/_action/mail-template/send │\n"
            "│ Created at  │ 05 Mar 24 14:07 UTC                  │\n"
            "│ Limit       │ 200/m                                │\n"
            "│ Identifiers │ host, client_ip                      │\n"
            "│ Priority    │ 10                                   │\n"
            "└─────────────┴──────────────────────────────────────┘\n"
            "Conditions:\n"
            "┌─────────┬─────────────┬──────────┬────────┐\n"
            "│ SOURCE  │ FIELD       │ OPERATOR │ VALUE  │\n"
            "├─────────┼─────────────┼──────────┼────────┤\n"
            "│ context │ instance_id │ eq       │ abc123 │\n"
            "│ header  │ X-Api       │ regex    │ k      │\n"
            "└─────────┴─────────────┴──────────┴────────┘\n");
  // GetRule receives only the id taken from --rule-id.
  EXPECT_EQ(platform().Requests(kGet), (std::vector<json>{{{"id", "mail_limit"}}}));

  // With no createdAt and no conditions, show prints the zero time and no Conditions heading at
  // all.
  Start({{kGet, {{"response", {{"rule", kLoginRule}}}}}});
  Result bare = Run({"show", "--rule-id", "login"});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_THAT(bare.out, HasSubstr("│ Created at  │ 01 Jan 70 00:00 UTC │\n"));
  EXPECT_THAT(bare.out, ::testing::Not(HasSubstr("Conditions:")));
}

TEST_F(RateLimitTest, DeleteNamesTheRuleAndAsksNothing) {
  Start();
  Result r = Run({"delete", "--rule-id", "login"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the announcement reaches standard output, and no question is asked first.
  EXPECT_EQ(r.out, "Deleting rule: login\n");
  EXPECT_EQ(platform().Requests(kDelete), (std::vector<json>{{{"id", "login"}}}));

  // The delete's RPC failure becomes exit status 1 with the status text on standard error.
  Start({{kDelete, FailureAnswer("NOT_FOUND", "no rule")}});
  Result failed = Run({"delete", "--rule-id", "login"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: rpc error: code = NotFound desc = no rule\n");
}

// Without an id the rule is chosen, which off a terminal cannot be.
TEST_F(RateLimitTest, ChoosingARuleOffATerminalFails) {
  // Both verbs list the rules, then fail at the choice. ListRules is the only call and nothing is
  // printed.
  for (const char* verb : {"delete", "show"}) {
    Start({{kList, Rules({kLoginRule})}});
    Result r = Run({verb});
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_EQ(r.err,
              "Error: failed to select rule: standard input is not a terminal (give the value by "
              "its flag; see --help)\n")
        << verb;
    EXPECT_EQ(r.out, "") << verb;
    EXPECT_EQ(platform().Methods(), std::vector<std::string>{kList}) << verb;
  }
}

// Even with every field given by flags, create opens its form, which needs a terminal. It
// therefore fails before any call.
TEST_F(RateLimitTest, CreateShowsItsFormEvenWithEveryFlagSoOffATerminalItFails) {
  Start();
  Result r = Run({"create", "--rule-id", "mail_limit", "--method", "POST", "--path", "/p",
                  "--limit", "200/m", "--identifiers", "host", "--conditions", "a==b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: standard input is not a terminal (give the value by its flag; see --help)\n");
  EXPECT_TRUE(platform().Methods().empty());
}

TEST_F(RateLimitTest, ExportWritesOneCompactLineInTheControlPlanesOrder) {
  Start({{kList, Rules({kMailRule, kLoginRule})}});
  // The extra argument is accepted and has no effect.
  Result r = Run({"export", "ignored"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Rules keep the platform's order, not the priority order used by list: mail_limit (10) comes
  // before login (50).
  EXPECT_EQ(r.out, R"([{"id":"mail_limit","createdAt":"2024-03-05T14:07:09Z","method":"POST",)"
                   R"("path":"/api/_action/mail-template/send","limit":"200/m",)"
                   R"("identifiers":["host","client_ip"],"priority":"10","conditions":[)"
                   R"({"field":"instance_id","value":"abc123","operator":"eq","source":"context"},)"
                   R"({"field":"X-Api","value":"k","operator":"regex","source":"header"}],)"
                   R"("stage":"fetch"},{"id":"login","method":"GET","path":"/login","limit":"5/s",)"
                   R"("identifiers":["useragent"],"priority":"50","stage":"recv"}])"
                   "\n");
  Start();
  // No rules still produces a valid, empty array.
  EXPECT_EQ(Run({"export"}).out, "[]\n");
}

TEST_F(RateLimitTest, ImportChecksEverythingBeforeTheQuestion) {
  // Each file fails a different check: a single object instead of an array, no content, an empty
  // array, and an unknown key in the second rule.
  testing_support::WriteFile(home() / "object.json", R"({"id": "a"})");
  testing_support::WriteFile(home() / "empty.json", "");
  testing_support::WriteFile(home() / "none.json", "[]");
  testing_support::WriteFile(home() / "misspelt.json", R"([{"id": "a"}, {"idd": "b"}])");
  const std::string missing = (home() / "missing.json").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;  // its start
  };
  // Every case fails before the question, so standard output stays empty and the platform receives
  // no call. The directory opens read-only and fails only when read.
  const Case cases[] = {
      {{"import"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"import", "a", "b"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"import", missing}, "Error: failed open file: open " + missing + ": No such file"},
      {{"import", (home() / "object.json").string()}, "Error: failed unmarshal input: "},
      {{"import", (home() / "empty.json").string()}, "Error: failed unmarshal input: "},
      {{"import", (home() / "none.json").string()}, "Error: no rules found in input\n"},
      {{"import", (home() / "misspelt.json").string()}, "Error: failed unmarshal rule: "},
      {{"import", home().path().string()},
       "Error: failed read input: read " + home().path().string() + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    // The last argument names the failing case in the trace.
    SCOPED_TRACE(c.args.back());
    Start();
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, ::testing::StartsWith(c.err));
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(platform().Methods().empty());
  }
}

// Off a terminal the question cannot be answered, which counts as no.
TEST_F(RateLimitTest, ImportFromStandardInputShowsThePreviewAndSendsNothingUnanswered) {
  Start();
  // The JSON is fed as standard input, which is not a terminal, so the question counts as answered
  // no.
  Result r = Run({"import", "-"}, {}, json::array({kMailRule, kLoginRule}).dump());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rule import cancelled by user\n");
  // clang-format off
  EXPECT_EQ(r.out,
            "The following rules will be imported:\n"
            "┌────────────┬───────┬──────────────────────────────────────┬───────┬─────────────────"
            "┬──────────┬────────────────┐\n"
            "│ ID         │ STAGE │ ROUTE                                │ LIMIT │ IDENTIFIERS     "
            "│ PRIORITY │ CONDITIONS     │\n"
            "├────────────┼───────┼──────────────────────────────────────┼───────┼─────────────────"
            "┼──────────┼────────────────┤\n"
            "│ mail_limit │ fetch │ POST /api/_action/mail-template/send │ 200/m │ host, client_ip "
            "│       10 │ 2 condition(s) │\n"
            "│ login      │ recv  │ GET /login                           │ 5/s   │ useragent       "
            "│       50 │ 0 condition(s) │\n"
            "└────────────┴───────┴──────────────────────────────────────┴───────┴─────────────────"
            "┴──────────┴────────────────┘\n"
            "Existing rules with the same ID will be skipped unless --replace is set.\n");
  // clang-format on
  EXPECT_TRUE(platform().Methods().empty());
}

// Hostile sources end with one clear error before the question, however much they hold.
TEST_F(RateLimitTest, ImportRefusesEndlessAndDeepSources) {
  const std::string deep = (home() / "deep.json").string();
  // 300000 opening and 300000 closing brackets: far past the 64-level nesting limit named in the
  // expected error.
  testing_support::WriteFile(deep, std::string(300000, '[') + std::string(300000, ']'));
  // 16777216 is kMaxDocumentBytes, that is 16 << 20.
  const std::string kTooLarge = "larger than 16777216 bytes\n";
  struct Case {
    std::string name;
    std::string shell;  // the import's command line after "rate-limit import"; $1 is `deep`
    std::string err;
  };
  // /dev/zero and `yes` never end, so only the size limit stops them. Standard input is named
  // "standard input" in the message.
  const Case cases[] = {
      {"deep", "\"$1\"", "Error: failed unmarshal input: nested deeper than 64 levels\n"},
      {"device", "/dev/zero", "Error: failed read input: read /dev/zero: " + kTooLarge},
      {"endless standard input", "- < /dev/zero",
       "Error: failed read input: read standard input: " + kTooLarge},
      {"endless pipe", "- < <(yes)", "Error: failed read input: read standard input: " + kTooLarge},
  };
  Start();
  testing_support::RunOptions options{.env = ClientCredentials()};
  options.env["HOME"] = home().path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run through bash so the redirections and process substitution apply. $0 is the binary and $1
    // the deep file, and exec makes the status the binary's own.
    Result r = testing_support::RunProgram(
        {"/bin/bash", "-c", "exec \"$0\" rate-limit import " + c.shell, ORVO_BINARY, deep},
        options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop, since the platform was started only once.
  EXPECT_TRUE(platform().Methods().empty());
}

TEST_F(RateLimitTest, ImportShowsTheDocumentsTextsQuoted) {
  // Every text holds an escape sequence, a carriage return or a newline, and each must reach the
  // preview only in quoted form.
  const json rule = {{"id", "red\x1b[31m"}, {"method", "GET"},   {"path", "/a\x1b]0;title\x07"},
                     {"limit", "1/s\r"},    {"stage", "recv\n"}, {"identifiers", {"ip\x1b[2J"}}};
  Start();
  Result r = Run({"import", "-"}, {}, json::array({rule}).dump());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rule import cancelled by user\n");
  // No raw escape byte or carriage return may reach the terminal.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
  // The expected quoted forms. The route joins method and path before quoting, and the trailing
  // \x07 is written as \a.
  for (const std::string text : {R"("red\x1b[31m")", R"("GET /a\x1b]0;title\a")", R"("1/s\r")",
                                 R"("recv\n")", R"("ip\x1b[2J")"}) {
    EXPECT_THAT(r.out, HasSubstr(text));
  }
}

TEST_F(RateLimitTest, GroupAloneShowsItsHelp) {
  // The group alone, with no verb, prints its long text first and exits with status 0.
  Result r = Orvo({"rate-limit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, ::testing::StartsWith("Manage rate-limit rules: create, delete, list, "
                                           "import, and export rules that control HTTP request "
                                           "rates.\n"));
  for (const char* verb : {"create", "delete", "export", "import", "list", "show"}) {
    // The two leading spaces and the trailing space match a row of the help's command listing, not
    // a word in the long text.
    EXPECT_THAT(r.out, HasSubstr(std::string("  ") + verb + " ")) << verb;
  }
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
