// The forms and questions of `orvo rate-limit` in a real terminal: the built binary runs in a
// tmux pane against the fake platform, keys are sent as a user types them, standard output goes
// to a file and the screen (the forms, the errors) is read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/e2e/orvo_test.h"
#include "testing/termdemo/tmux.h"

namespace orvo::command::ratelimitcmd {
namespace {

using nlohmann::json;
using orvo::testing::ShellQuote;
using orvo::testing::Tmux;

// Prefix of every recorded method path. Calls strips it to leave the bare method name.
const std::string kService = "/corvana.stellarch.controlplane.v202310.RateLimitService/";
// Paired with ALREADY_EXISTS as the CreateRule answer for an id that is already in use.
const std::string kDuplicate = "field already exists: id";

// An error answer in the fake platform's format. A method configured with an array gets its
// entries as answers to successive calls, in order.
json Fails(const std::string& code, const std::string& message) {
  return {{"error", {{"code", code}, {"message", message}}}};
}

// Wait until the screen shows every text of `shows`, then send `keys` (tmux key names).
struct Step {
  std::vector<std::string> shows;
  std::vector<std::string> keys;
};

struct Session {
  std::string out;     // standard output
  std::string screen;  // the pane at the end
  // Stays -1 when the pane never printed "exit=".
  int status = -1;
};

class RateLimitTerminalTest : public testing_support::OrvoTest {
 protected:
  // Runs `orvo rate-limit <args>` in a pane against a platform answering `methods`.
  Session Run(const std::vector<std::string>& args, const json& methods,
              const std::vector<Step>& steps) {
    StartPlatform(json{{"methods", methods}}.dump());
    // env -i clears the environment, so the binary sees only TERM, a fixed PATH and the settings
    // added below.
    std::string command = "env -i TERM=\"$TERM\" PATH=/usr/bin:/bin";
    testing_support::Env env = ClientCredentials();
    env["HOME"] = home().path().string();
    for (const auto& [key, value] : env) {
      // Unset values are skipped, and each pair is shell-quoted as one word.
      if (value) command += " " + ShellQuote(key + "=" + *value);
    }
    command += " " + ShellQuote(ORVO_BINARY) + " rate-limit";
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    const std::string out = (home() / "stdout").string();
    // Standard output goes to a file, leaving only forms and errors on screen. The status and an
    // end marker are echoed, and sleep keeps the pane open so it can be captured.
    command += " > " + ShellQuote(out) + "; echo exit=$?; echo END-OF-RUN; exec sleep 3600";

    Tmux tmux(command, 120, 40);
    for (const Step& step : steps) {
      for (const std::string& text : step.shows) {
        // Each text must appear before the step's keys are sent. A missing text fails the test and
        // returns a default Session whose status is -1.
        if (!tmux.WaitFor(text)) {
          ADD_FAILURE() << "never shown: " << text << "\n" << tmux.Capture();
          return {};
        }
      }
      tmux.SendKeys(step.keys);
    }
    Session session;
    EXPECT_TRUE(tmux.WaitFor("END-OF-RUN")) << tmux.Capture();
    session.screen = tmux.Capture();
    session.out = testing_support::ReadFile(out);
    // rfind finds the last "exit=", the one echoed after the run, and 5 is the length of "exit=".
    size_t at = session.screen.rfind("exit=");
    if (at != std::string::npos) session.status = std::stoi(session.screen.substr(at + 5));
    return session;
  }

  // The calls that reached the platform: the method's name and its request.
  std::vector<std::pair<std::string, json>> Calls() {
    std::vector<std::pair<std::string, json>> calls;
    for (const json& call : platform().Calls()) {
      // Dropping kService leaves names such as "CreateRule".
      calls.emplace_back(call["method"].get<std::string>().substr(kService.size()),
                         call["request"]);
    }
    return calls;
  }
};

// The screen without the pane's line breaks, so a long error reads as one text.
std::string Unwrapped(const std::string& screen) {
  // Drops every newline, so an error the pane wrapped across rows matches as one string.
  std::string text;
  for (char c : screen) {
    if (c != '\n') text += c;
  }
  return text;
}

// Gives every create field by flag, with identifiers and conditions each passed twice. kRequest is
// what the control plane must receive after kSubmitForm.
const std::vector<std::string> kFlags = {"create",
                                         "--rule-id",
                                         "mail_limit",
                                         "--method",
                                         "post",
                                         "--path",
                                         "/api/send",
                                         "--limit",
                                         "200/m",
                                         "--priority",
                                         "50",
                                         "--identifiers",
                                         "client_ip,host,ip",
                                         "--identifiers",
                                         "header:X-Api-Key",
                                         "--conditions",
                                         "context:instance_id=abc123",
                                         "--conditions",
                                         "path^/api"};

// Every field submitted as the flags filled it in, the method moved from GET to POST.
const std::vector<Step> kSubmitForm = {
    {{"┃ Technical name", "┃ > mail_limit"}, {"Enter"}},
    {{"┃ HTTP method", "┃ > GET"}, {"Down", "Enter"}},
    {{"┃ HTTP path"}, {"Enter"}},
    {{"┃ Limit <count>/<duration>"}, {"Enter"}},
    {{"┃ Request Identifiers"}, {"Enter"}},
    {{"┃ Stage", "┃ > fetch"}, {"Enter"}},
};

// "context:instance_id=abc123" becomes source context with operator eq, and "path^/api" becomes
// field path with operator starts_with and source context.
const json kRequest = {
    {"method", "POST"},
    {"path", "/api/send"},
    {"limit", "200/m"},
    {"identifiers", {"host", "client_ip", "header:X-Api-Key"}},
    {"priority", "50"},
    {"conditions",
     {{{"field", "instance_id"}, {"value", "abc123"}, {"operator", "eq"}, {"source", "context"}},
      {{"field", "path"}, {"value", "/api"}, {"operator", "starts_with"}, {"source", "context"}}}},
    {"id", "mail_limit"},
    {"stage", "fetch"}};

TEST_F(RateLimitTerminalTest, CreateSendsWhatTheFormAndTheFlagsGive) {
  // No answers are configured, so CreateRule succeeds with an empty answer.
  Session s = Run(kFlags, json::object(), kSubmitForm);
  EXPECT_EQ(s.status, 0) << s.screen;
  EXPECT_EQ(s.out, "");
  EXPECT_THAT(s.screen, ::testing::HasSubstr("HTTP method POST"));
  EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, json>>{{"CreateRule", kRequest}}));
}

TEST_F(RateLimitTerminalTest, ABadConditionEndsAfterTheFormBeforeAnyCall) {
  std::vector<std::string> args = kFlags;
  // Appends a condition that cannot be parsed. The form still runs in full, and the parse fails
  // only after it.
  args.insert(args.end(), {"--conditions", "a=b:c"});
  Session s = Run(args, json::object(), kSubmitForm);
  EXPECT_EQ(s.status, 1) << s.screen;
  EXPECT_THAT(s.screen,
              ::testing::HasSubstr("Error: failed to parse condition 'a=b:c': invalid condition"));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(RateLimitTerminalTest, ADuplicateIsReplacedOnlyWhenTheUserSaysYes) {
  // The rule already stored. old_request is the CreateRule request built from it when it has to be
  // restored.
  const json old_rule = {{"id", "mail_limit"},
                         {"method", "GET"},
                         {"path", "/old"},
                         {"limit", "1/s"},
                         {"stage", "recv"}};
  const json old_request = {{"method", "GET"},
                            {"path", "/old"},
                            {"limit", "1/s"},
                            {"id", "mail_limit"},
                            {"stage", "recv"}};
  const json get = {{"response", {{"rule", old_rule}}}};
  const std::string question = "A rule with that ID already exists. Overwrite?";
  struct Case {
    std::string name;
    std::string key;
    json creates;
    std::string error;
    std::vector<std::pair<std::string, json>> calls;
  };
  // CreateRule's answers in call order; the first always reports the duplicate.
  const Case cases[] = {
      {"no, by default",
       "Enter",
       json::array({Fails("ALREADY_EXISTS", kDuplicate)}),
       "Error: rule creation cancelled by user",
       {{"CreateRule", kRequest}}},
      {"yes",
       "y",
       json::array({Fails("ALREADY_EXISTS", kDuplicate), json::object()}),
       "",
       {{"CreateRule", kRequest},
        {"GetRule", {{"id", "mail_limit"}}},
        {"DeleteRule", {{"id", "mail_limit"}}},
        {"CreateRule", kRequest}}},
      {"yes, and the new rule fails: the old one comes back",
       "y",
       json::array({Fails("ALREADY_EXISTS", kDuplicate), Fails("INVALID_ARGUMENT", "bad limit"),
                    json::object()}),
       "Error: failed to create rule with id mail_limit after deleting existing one: rpc error: "
       "code = InvalidArgument desc = bad limit; the existing rule was restored",
       {{"CreateRule", kRequest},
        {"GetRule", {{"id", "mail_limit"}}},
        {"DeleteRule", {{"id", "mail_limit"}}},
        {"CreateRule", kRequest},
        {"CreateRule", old_request}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps = kSubmitForm;
    // After the form comes the overwrite question, where Enter takes its default, No.
    steps.push_back({{question, "Yes", "No"}, {c.key}});
    Session s =
        Run(kFlags, {{kService + "CreateRule", c.creates}, {kService + "GetRule", get}}, steps);
    // Success is expected only in the case with no error.
    EXPECT_EQ(s.status, c.error.empty() ? 0 : 1) << s.screen;
    if (!c.error.empty()) {
      EXPECT_THAT(Unwrapped(s.screen), ::testing::HasSubstr(c.error));
    }
    EXPECT_EQ(s.out, "");
    // Replacing reads the old rule, deletes it and creates the new one. If that create fails, the
    // old rule is created again from GetRule's answer.
    EXPECT_EQ(Calls(), c.calls);
  }
}

// Rule b's id holds an escape sequence: its lines show it quoted, the control plane gets it as
// it is.
TEST_F(RateLimitTerminalTest, ImportAsksOnceThenSkipsOrReplacesExistingRules) {
  // An id with an embedded escape sequence. The expected lines show it quoted, with \x1b spelled
  // out.
  const std::string b = "b\x1b[2J";
  const json rules = json::array({{{"id", "a"}, {"method", "GET"}, {"path", "/a"}},
                                  {{"id", b}, {"method", "GET"}, {"path", "/b"}},
                                  {{"id", "c"}, {"method", "GET"}, {"path", "/c"}}});
  testing_support::WriteFile(home() / "rules.json", rules.dump());
  const std::string file = (home() / "rules.json").string();
  // Only b's first create reports a duplicate; a and c succeed.
  const json creates =
      json::array({json::object(), Fails("ALREADY_EXISTS", kDuplicate), json::object()});
  const json b_old = {{"id", b}, {"method", "PUT"}, {"path", "/old"}};
  auto create = [](const json& rule) { return std::make_pair(std::string("CreateRule"), rule); };
  struct Case {
    std::vector<std::string> args;
    std::string lines;
    std::vector<std::pair<std::string, json>> calls;
  };
  // Without --replace, b is skipped after one create. With it, b is read, deleted and created
  // again, and c still follows.
  const Case cases[] = {
      {{"import", file},
       "Importing rule: a\nImporting rule: \"b\\x1b[2J\"\nSkipping existing rule: \"b\\x1b[2J\"\n"
       "Importing rule: c\n",
       {create(rules[0]), create(rules[1]), create(rules[2])}},
      {{"import", "--replace", file},
       "Importing rule: a\nImporting rule: \"b\\x1b[2J\"\nReplacing existing rule: \"b\\x1b[2J\"\n"
       "Importing rule: c\n",
       {create(rules[0]),
        create(rules[1]),
        {"GetRule", {{"id", b}}},
        {"DeleteRule", {{"id", b}}},
        create(rules[1]),
        create(rules[2])}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    // Left moves to Yes and Enter confirms. The question is asked once for all three rules.
    Session s = Run(c.args,
                    {{kService + "CreateRule", creates},
                     {kService + "GetRule", {{"response", {{"rule", b_old}}}}}},
                    {{{"Continue?", "Yes", "No"}, {"Left", "Enter"}}});
    EXPECT_EQ(s.status, 0) << s.screen;
    EXPECT_THAT(s.out, ::testing::StartsWith("The following rules will be imported:\n"));
    // The preview comes first, then one line for each import step.
    EXPECT_THAT(s.out, ::testing::EndsWith(
                           "Existing rules with the same ID will be skipped unless --replace is "
                           "set.\n" +
                           c.lines));
    EXPECT_EQ(Calls(), c.calls);
  }
}

// Without an id, `show` and `delete` offer the control plane's rules to choose from.
TEST_F(RateLimitTerminalTest, RulesAreChosenWhenNoIdIsGiven) {
  // Two rules to choose from, each offered as "id - method path".
  const json rules = {{"response",
                       {{"rules",
                         {{{"id", "mail"}, {"method", "POST"}, {"path", "/send"}},
                          {{"id", "login"}, {"method", "GET"}, {"path", "/login"}}}}}}};
  // Down picks the second entry, login, which is then fetched by GetRule and shown.
  Session shown =
      Run({"show"},
          {{kService + "ListRules", rules},
           {kService + "GetRule", {{"response", {{"rule", {{"id", "login"}}}}}}}},
          {{{"Which rule should be shown?", "> mail - POST /send", "login - GET /login"},
            {"Down", "Enter"}}});
  EXPECT_EQ(shown.status, 0) << shown.screen;
  EXPECT_THAT(shown.out, ::testing::HasSubstr("│ ID          │ login"));
  // The choice comes from a single ListRules call with an empty request.
  EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, json>>{{"ListRules", json::object()},
                                                                {"GetRule", {{"id", "login"}}}}));

  // A failing listing offers nothing; leaving the choice ends the command.
  Session left = Run({"delete"}, {{kService + "ListRules", Fails("UNAVAILABLE", "down")}},
                     {{{"Which rule should be deleted?"}, {"C-c"}}});
  // Ctrl-C leaves the choice with status 1 and empty standard output, and only the listing was
  // called.
  EXPECT_EQ(left.status, 1) << left.screen;
  EXPECT_THAT(left.screen, ::testing::HasSubstr("Error: failed to select rule: user aborted"));
  EXPECT_EQ(left.out, "");
  EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, json>>{{"ListRules", json::object()}}));
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
