#include "internal/ui/term/form_model.h"

#include <gtest/gtest.h>

#include "internal/ui/term/input_field.h"
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/select_field.h"
#include "internal/ui/term/validators.h"
#include "internal/ui/term/width.h"
#include "internal/command/ratelimit/rule_form.h"

namespace orvo::ui::term {
namespace {

constexpr std::string_view kStageDescription =
    "Stage to attach the rule to. 'recv' is evaluated before resolving the instance, 'fetch' "
    "before fetching the response from the shop.";

using command::ratelimitcmd::RuleFlags;
using command::ratelimitcmd::RuleForm;

const RuleFlags kFullFlags{"mail_limit", "POST", "/api/_action/send", "200/m", {"host"}, "fetch"};

std::vector<Key> KeysOf(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys = decoder.Feed(bytes);
  for (Key& key : decoder.Flush()) keys.push_back(std::move(key));
  return keys;
}

// A model driven as the program drives it, without a terminal, in plain text.
class Driver {
 public:
  explicit Driver(const std::vector<Group>& groups, Size size = {80, 40})
      : model_(groups, theme_, ColorProfile::kNone) {
    quit_ = Quits(model_.Init());
    model_.Update(WindowSizeMsg{size.width, size.height});
  }

  FormModel& model() { return model_; }
  bool quit() const { return quit_; }

  // Hands every key of `bytes` to the model, as long as it has not quit.
  void Type(std::string_view bytes) {
    for (const Key& key : KeysOf(bytes)) {
      if (!quit_) quit_ = Quits(model_.Update(key));
    }
  }
  std::vector<std::string> Lines() const { return SplitLines(model_.View()); }

 private:
  static bool Quits(const Cmd& cmd) {
    if (!cmd) return false;
    const Msg msg = cmd();
    return std::any_cast<QuitMsg>(&msg) != nullptr;
  }

  // The model keeps a reference to its theme.
  FormTheme theme_;
  FormModel model_;
  bool quit_ = false;
};

bool Shows(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The index of the first line that starts with `prefix`, or -1.
int LineStarting(const std::vector<std::string>& lines, std::string_view prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

TEST(FormModelTest, GroupFrame) {
  auto web = std::make_shared<InputField>("Web", "Desired count", "", "2");
  auto worker = std::make_shared<InputField>("Worker", "Desired count", "", "1");
  const std::vector<Group> groups = {Group{"Scaling Version", "", {web, worker}}};
  Driver driver(groups);
  EXPECT_EQ(driver.model().View(),
            "Scaling Version\n"
            "\n"
            "┃ Web\n"
            "┃ Desired count\n"
            "┃ > 2\n"
            "\n"
            "  Worker\n"
            "  Desired count\n"
            "  > 1\n"
            "\n"
            "enter next • ctrl+c abort");
  driver.Type("5\r");
  EXPECT_EQ(driver.model().View(),
            "Scaling Version\n"
            "\n"
            "  Web\n"
            "  Desired count\n"
            "  > 5\n"
            "\n"
            "┃ Worker\n"
            "┃ Desired count\n"
            "┃ > 1\n"
            "\n"
            "enter submit • shift+tab back • ctrl+c abort");
  driver.Type("\r");
  EXPECT_TRUE(driver.quit());
  // Placeholders are no answers.
  EXPECT_EQ(driver.model().View(), "Web 5\nWorker ");
  EXPECT_EQ(web->value(), "5");
  EXPECT_EQ(worker->value(), "");
}

// One step of a session: type `keys`, then the frame shows every text of `shows` and none of
// `hides`, with the focus bar on the line that starts with `focus` (when given).
struct SessionStep {
  std::string keys;
  std::vector<std::string> shows;
  std::string focus;
  std::vector<std::string> hides = {};
};

enum class Outcome { kOpen, kAnswered, kAborted };

struct SessionCase {
  std::string name;
  RuleFlags flags;
  std::vector<SessionStep> steps;
  Outcome outcome;
  // The answers once answered: name, method, path, limit, identifiers joined by ",", stage.
  std::vector<std::string> answers;
};

std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += (out.empty() ? "" : ",") + value;
  return out;
}

TEST(FormModelTest, RuleFormSessions) {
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
    RuleForm form(c.flags);
    Driver driver(form.groups);
    for (const SessionStep& step : c.steps) {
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
        EXPECT_GE(LineStarting(lines, step.focus), 0)
            << c.name << ": focus not on " << step.focus << "\n"
            << driver.model().View();
      }
    }
    EXPECT_EQ(driver.model().aborted(), c.outcome == Outcome::kAborted) << c.name;
    EXPECT_EQ(driver.quit(), c.outcome != Outcome::kOpen) << c.name;
    if (c.outcome == Outcome::kAborted) {
      EXPECT_EQ(driver.model().View(), "") << c.name;
    }
    if (c.outcome != Outcome::kAnswered) continue;
    EXPECT_EQ((std::vector<std::string>{form.name->value(), form.method->value(),
                                        form.path->value(), form.limit->value(),
                                        Joined(form.identifiers->values()), form.stage->value()}),
              c.answers)
        << c.name;
  }
}

TEST(FormModelTest, RefusalShowsRightUnderTheField) {
  RuleForm form({"ab", "GET", "/", "1/s", {"host"}, "fetch"});
  Driver driver(form.groups);
  driver.Type("\r");
  const std::vector<std::string> lines = driver.Lines();
  const int input = LineStarting(lines, "┃ > ab");
  ASSERT_GE(input, 0) << driver.model().View();
  EXPECT_EQ(lines[input + 1], "┃ × input must be at least 3 characters long");
  EXPECT_EQ(lines[input + 2], "");
  EXPECT_EQ(lines[input + 3], "  HTTP method");
}

// Among the fields of a group, a single choice without focus still shows its answer; a multiple
// choice shows its ticks, and no cursor.
TEST(FormModelTest, ChoicesWithoutFocusShowTheirAnswer) {
  RuleForm form({"rule", "PUT", "/", "1/s", {"client_ip"}, "recv"});
  Driver driver(form.groups);
  driver.Type("\r\r\r\r\r");
  const std::vector<std::string> lines = driver.Lines();
  const int method = LineStarting(lines, "  HTTP method");
  ASSERT_GE(method, 0) << driver.model().View();
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + method + 1, lines.begin() + method + 6),
      (std::vector<std::string>{"    GET", "    POST", "  > PUT", "    DELETE", "    PATCH"}));
  const int identifiers = LineStarting(lines, "  Request Identifiers");
  ASSERT_GE(identifiers, 0);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + identifiers + 2, lines.begin() + identifiers + 5),
      (std::vector<std::string>{"    [ ] Limits per request host/domain",
                                "    [x] Limits per client IP", "    [ ] Limits per user agent"}));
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
TEST(FormModelTest, TallGroupScrollsToTheFocus) {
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
    Driver driver(form.groups, c.size);
    driver.Type(c.keys);
    const std::vector<std::string> lines = driver.Lines();
    EXPECT_LE(lines.size(), static_cast<size_t>(c.size.height)) << c.name;
    EXPECT_TRUE(lines.back().ends_with("ctrl+c abort")) << c.name << "\n" << driver.model().View();
    for (const std::string& text : c.shows) {
      EXPECT_TRUE(Shows(lines, text)) << c.name << ": no " << text << "\n" << driver.model().View();
    }
    for (const std::string& text : c.hides) {
      EXPECT_FALSE(Shows(lines, text)) << c.name << ": " << text << "\n" << driver.model().View();
    }
  }
}

TEST(FormModelTest, DescriptionsWrapToTheWidth) {
  RuleForm form(kFullFlags);
  Driver driver(form.groups, {50, 60});
  driver.Type("\r\r\r\r\r");
  std::string description;
  for (const std::string& line : driver.Lines()) {
    if (line.starts_with("┃ ") && !line.starts_with("┃ >") && !line.starts_with("┃  ") &&
        line != "┃ Stage") {
      EXPECT_LE(TextWidth(line), 50) << line;
      description += (description.empty() ? "" : " ") + line.substr(std::string("┃ ").size());
    }
  }
  EXPECT_EQ(description, kStageDescription);
}

}  // namespace
}  // namespace orvo::ui::term
