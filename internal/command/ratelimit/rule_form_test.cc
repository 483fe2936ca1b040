// The rule form as the toolkit's program drives it, off a terminal: its fields, their checks
// and its page in small and narrow terminals.
#include "internal/command/ratelimit/rule_form.h"

#include <gtest/gtest.h>

#include "internal/ui/term/width.h"
#include "testing/formdriver/form_driver.h"

namespace orvo::command::ratelimitcmd {
namespace {

using Driver = testing_support::FormDriver;
using testing_support::ExpectFrame;
using testing_support::LineStarting;
using testing_support::Shows;
using ui::term::Size;
using ui::term::TextWidth;

// Must match the stage field's description word for word; the wrap test rebuilds it from the
// wrapped lines.
constexpr std::string_view kStageDescription =
    "Stage to attach the rule to. 'recv' is evaluated before resolving the instance, 'fetch' "
    "before fetching the response from the shop.";

// Flags that answer every field validly, so enter alone walks through and submits.
const RuleFlags kFullFlags{"mail_limit", "POST", "/api/_action/send", "200/m", {"host"}, "fetch"};

// One step of a session: type `keys`, then the frame shows every text of `shows` and none of
// `hides`, with the focus bar on the line that starts with `focus` (when given).
struct SessionStep {
  // Raw terminal input: "\r" enter, "\t" tab, "\x7f" backspace, "\x1b[Z" shift+tab, "\x03" ctrl+c.
  std::string keys;
  std::vector<std::string> shows;
  // Empty skips the focus check; the focused field's lines start with the bar "┃ ".
  std::string focus;
  // Defaults to empty so that most steps can leave it out.
  std::vector<std::string> hides = {};
};

// kOpen: the form still runs; kAnswered: it was submitted; kAborted: ctrl+c ended it.
enum class Outcome { kOpen, kAnswered, kAborted };

struct SessionCase {
  std::string name;
  RuleFlags flags;
  std::vector<SessionStep> steps;
  Outcome outcome;
  // The answers once answered: name, method, path, limit, identifiers joined by ",", stage.
  std::vector<std::string> answers;
};

// Joins the multi-select values with "," so they fit one entry of the answers; an empty list gives
// "".
std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += (out.empty() ? "" : ",") + value;
  return out;
}

TEST(RuleFormTest, Sessions) {
  // Six enters answer six fields: the fifth moves the focus to Stage and the sixth submits, which
  // is why "flags answer every field" splits them 5 and 1.
  const SessionCase cases[] = {
      {"flags answer every field",
       kFullFlags,
       {{"\r\r\r\r\r", {"enter submit"}, "┃ Stage"}, {"\r", {}, ""}},
       Outcome::kAnswered,
       {"mail_limit", "POST", "/api/_action/send", "200/m", "host", "fetch"}},
      {"tab moves on as enter does",
       kFullFlags,
       {{"\t\t\t\t\t\t", {}, ""}},
       Outcome::kAnswered,
       {"mail_limit", "POST", "/api/_action/send", "200/m", "host", "fetch"}},
      {"a short name is refused until it is long enough",
       {"ab", "", "/", "1/s", {"host"}, "fetch"},
       {{"\r", {"┃ × input must be at least 3 characters long"}, "┃ Technical name"},
        {"c", {}, "┃ Technical name"},
        {"\r", {}, "┃ HTTP method"},
        {"\r\r\r\r\r", {}, ""}},
       Outcome::kAnswered,
       {"abc", "GET", "/", "1/s", "host", "fetch"}},
      {"characters count, not bytes",
       {"äö", "", "/", "1/s", {"host"}, "fetch"},
       {{"\r", {"input must be at least 3 characters long"}, "┃ Technical name"},
        {"ü\r", {}, "┃ HTTP method"}},
       Outcome::kOpen,
       {}},
      {"an empty path is refused",
       {"rule", "", "", "1/s", {"host"}, "fetch"},
       {{"\r\r\r", {"┃ × input must be at least 1 characters long"}, "┃ HTTP path"},
        {"/x\r", {}, "┃ Limit <count>/<duration>"}},
       Outcome::kOpen,
       {}},
      {"no identifier is refused; the header identifier does not count",
       {"rule", "GET", "/", "1/s", {"header:X-Api-Key"}, "recv"},
       {{"\r\r\r\r\r", {"┃ × at least one identifier is required"}, "┃ Request Identifiers"},
        {"j ", {"[x] Limits per client IP"}, "┃ Request Identifiers"},
        {"\r", {}, "┃ Stage"},
        {"\r", {}, ""}},
       Outcome::kAnswered,
       {"rule", "GET", "/", "1/s", "client_ip", "recv"}},
      {"a method of another case starts at the first option",
       {"rule", "post", "/", "1/s", {"host"}, "fetch"},
       {{"\r", {"> GET"}, "┃ HTTP method"}, {"jj\r\r\r\r\r", {}, ""}},
       Outcome::kAnswered,
       {"rule", "PUT", "/", "1/s", "host", "fetch"}},
      {"shift+tab goes back, drops the refusal, and the edit is checked again",
       kFullFlags,
       {{"\r\r\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\r",
         {"× input must be at least 1 characters long"},
         "┃ HTTP path"},
        {"\x1b[Z", {}, "┃ HTTP method", {"×"}},
        {"\x1b[Z\x1b[Z", {"enter next • ctrl+c abort"}, "┃ Technical name"},
        {"\r\r\r", {"× input must be at least 1 characters long"}, "┃ HTTP path"}},
       Outcome::kOpen,
       {}},
      {"ctrl+c aborts", kFullFlags, {{"\r\r\x03", {}, ""}}, Outcome::kAborted, {}},
  };
  for (const SessionCase& c : cases) {
    // A fresh form for each case, since the driver edits these fields' values in place and the
    // answers are read back from them.
    RuleForm form(c.flags);
    Driver driver(form.groups);
    for (const SessionStep& step : c.steps) {
      // The whole key string is typed before the frame is read, so a step checks only the frame
      // after its last key.
      driver.Type(step.keys);
      const std::vector<std::string> lines = driver.Lines();
      for (const std::string& text : step.shows) {
        EXPECT_TRUE(Shows(lines, text))
            << c.name << ": no " << text << " after " << step.keys << "\n"
            << driver.model().View();
      }
      for (const std::string& text : step.hides) {
        EXPECT_FALSE(Shows(lines, text)) << c.name << ": " << text << " after " << step.keys;
      }
      if (!step.focus.empty()) {
        // Comparing with 0 tells whether some line starts with the focus text.
        EXPECT_GE(LineStarting(lines, step.focus), 0)
            << c.name << ": focus not on " << step.focus << "\n"
            << driver.model().View();
      }
    }
    EXPECT_EQ(driver.model().aborted(), c.outcome == Outcome::kAborted) << c.name;
    // quit() is true once the form has ended either way, so only kOpen leaves it false.
    EXPECT_EQ(driver.quit(), c.outcome != Outcome::kOpen) << c.name;
    if (c.outcome == Outcome::kAborted) {
      // An aborted form draws nothing at all.
      EXPECT_EQ(driver.model().View(), "") << c.name;
    }
    // Only a submitted form has values worth checking.
    if (c.outcome != Outcome::kAnswered) continue;
    EXPECT_EQ((std::vector<std::string>{form.name->value(), form.method->value(),
                                        form.path->value(), form.limit->value(),
                                        Joined(form.identifiers->values()), form.stage->value()}),
              c.answers)
        << c.name;
  }
}

TEST(RuleFormTest, RefusalShowsRightUnderTheField) {
  // A two-letter name is one character short of the MinLength(3) on the name field.
  RuleForm form({"ab", "GET", "/", "1/s", {"host"}, "fetch"});
  Driver driver(form.groups);
  driver.Type("\r");
  const std::vector<std::string> lines = driver.Lines();
  const int input = LineStarting(lines, "┃ > ab");
  ASSERT_GE(input, 0) << driver.model().View();
  // The refusal sits on the line right after the input, then a blank line, then the next field's
  // title, unfocused and indented by two spaces.
  EXPECT_EQ(lines[input + 1], "┃ × input must be at least 3 characters long");
  EXPECT_EQ(lines[input + 2], "");
  EXPECT_EQ(lines[input + 3], "  HTTP method");
}

// Among the fields of a group, a single choice without focus still shows its answer; a multiple
// choice shows its ticks, and no cursor.
TEST(RuleFormTest, ChoicesWithoutFocusShowTheirAnswer) {
  RuleForm form({"rule", "PUT", "/", "1/s", {"client_ip"}, "recv"});
  Driver driver(form.groups);
  // Five enters move the focus to Stage, leaving method and identifiers without focus.
  driver.Type("\r\r\r\r\r");
  const std::vector<std::string> lines = driver.Lines();
  const int method = LineStarting(lines, "  HTTP method");
  ASSERT_GE(method, 0) << driver.model().View();
  // The five options follow the title directly, with ">" on PUT, the flag value.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + method + 1, lines.begin() + method + 6),
      (std::vector<std::string>{"    GET", "    POST", "  > PUT", "    DELETE", "    PATCH"}));
  const int identifiers = LineStarting(lines, "  Request Identifiers");
  ASSERT_GE(identifiers, 0);
  // The +2 skips the title and the description line under it before the ticks start.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + identifiers + 2, lines.begin() + identifiers + 5),
      (std::vector<std::string>{"    [ ] Limits per request host/domain",
                                "    [x] Limits per client IP", "    [ ] Limits per user agent"}));
  // Stage has the focus and shows its answer, recv, under the cursor.
  EXPECT_GE(LineStarting(lines, "┃ > recv"), 0) << driver.model().View();
}

struct HeightCase {
  std::string name;
  std::string keys;
  Size size;
  std::vector<std::string> shows;
  std::vector<std::string> hides;
};

// A page of six fields is taller than a small terminal: the window follows the focus and the
// help line stays.
TEST(RuleFormTest, TallGroupScrollsToTheFocus) {
  // Size is width then height; a height of 14 cannot hold all six fields, so the window has to
  // scroll.
  const HeightCase cases[] = {
      {"first field at the top",
       "",
       {80, 14},
       {"┃ Technical name", "┃ > mail_limit", "HTTP method"},
       {"Stage"}},
      {"last field at the bottom",
       "\r\r\r\r\r",
       {80, 14},
       {"┃ Stage", "┃ > fetch", "┃   recv"},
       {"Technical name"}},
      {"a refusal stays in the window",
       "\r\r\r\x7f\x7f\x7f\x7f\x7f\r",
       {80, 14},
       {"┃ Limit <count>/<duration>", "┃ × input must be at least 3 characters long"},
       {"Technical name"}},
      {"a tall terminal shows everything", "", {80, 60}, {"Technical name", "Stage"}, {}},
      {"a field taller than the window shows its top",
       "\r\r\r\r",
       {80, 3},
       {"┃ Request Identifiers", "┃ Select identifiers"},
       {"Limits per"}},
  };
  for (const HeightCase& c : cases) {
    RuleForm form(kFullFlags);
    // The size sets the terminal the driver renders into.
    Driver driver(form.groups, c.size);
    driver.Type(c.keys);
    const std::vector<std::string> lines = driver.Lines();
    // The frame never grows beyond the terminal's height.
    EXPECT_LE(lines.size(), static_cast<size_t>(c.size.height)) << c.name;
    // The help line stays last even when the window scrolls.
    EXPECT_TRUE(lines.back().ends_with("ctrl+c abort")) << c.name << "\n" << driver.model().View();
    ExpectFrame(driver, c.shows, c.hides, c.name);
  }
}

// At a narrow width the stage description breaks over several lines, none wider than the terminal.
TEST(RuleFormTest, DescriptionsWrapToTheWidth) {
  RuleForm form(kFullFlags);
  Driver driver(form.groups, {50, 60});
  // Five enters put the focus on Stage, so its description is the one shown with the bar.
  driver.Type("\r\r\r\r\r");
  std::string description;
  for (const std::string& line : driver.Lines()) {
    // Keeps only description lines: bar lines that are not the focused option ("┃ >"), not the
    // other options ("┃  " indent) and not the title.
    if (line.starts_with("┃ ") && !line.starts_with("┃ >") && !line.starts_with("┃  ") &&
        line != "┃ Stage") {
      // TextWidth measures display columns, not bytes, which matters for the multi-byte bar.
      EXPECT_LE(TextWidth(line), 50) << line;
      // Rejoins the wrapped lines with single spaces; this equals the original only when wrapping
      // breaks at single spaces.
      description += (description.empty() ? "" : " ") + line.substr(std::string("┃ ").size());
    }
  }
  EXPECT_EQ(description, kStageDescription);
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
