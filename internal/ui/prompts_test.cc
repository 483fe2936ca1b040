/*
 * Tests the prompts without a real terminal. A fake lookup built from a map stands for the
 * command's flags, and a scoped Probe decides which descriptors count as terminals. Any form that
 * would open therefore fails at once with its not-a-terminal error, and the tests compare returned
 * values and error texts.
 */
#include "internal/ui/prompts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "internal/error.h"
#include "internal/ui/term/errors.h"
#include "internal/ui/term/probe.h"

namespace orvo::ui {
namespace {

// A command's text flags: name to (value read, given). Names not listed are no flags.
FlagLookup Flags(std::map<std::string, TextFlag> flags) {
  // The map is copied into the lambda, so the lookup does not depend on the argument's lifetime;
  // unknown names throw the same text that CommandFlags uses.
  return [flags](const std::string& name) {
    auto it = flags.find(name);
    if (it == flags.end()) throw Error("flag accessed but not defined: " + name);
    return it->second;
  };
}

// A process whose standard streams are no terminals.
term::Probe NoTerminal() {
  term::Probe probe;
  // Every descriptor reports false, so both the flag helpers and the forms see no terminal.
  probe.is_terminal = [](int) { return false; };
  return probe;
}

// Returns the thrown text, or an empty string when call returns normally; the tables treat an
// empty string as success.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

struct SelectOneCase {
  std::string name;
  std::map<std::string, TextFlag> flags;
  std::string value;
  std::string error;
};

// Off a terminal, a default is taken even though the flag was not given, while a given empty value
// still fails.
TEST(SelectOneFlagTest, OffTerminal) {
  term::ScopedProbe probe(NoTerminal());
  const SelectOneCase cases[] = {
      {"given", {{"region", {"eu", true}}}, "eu", ""},
      {"default when not given", {{"region", {"us", false}}}, "us", ""},
      {"neither given nor defaulted", {{"region", {"", false}}}, "", "flag region is required"},
      {"given empty", {{"region", {"", true}}}, "", "flag region is required"},
      {"no such flag counts as empty", {}, "", "flag region is required"},
  };
  for (const SelectOneCase& c : cases) {
    std::string value;
    const std::string error = ErrorOf([&] {
      value = SelectOneFlag(Flags(c.flags), "region", {"eu", "us"}, "Region");
    });
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Only descriptor 0 counts as a terminal, which sends SelectOneFlag down its asking branch.
TEST(SelectOneFlagTest, OnTerminalAsksUnlessGiven) {
  term::Probe probe;
  // Standard input counts as a terminal; the form itself then finds standard error is none.
  probe.is_terminal = [](int fd) { return fd == 0; };
  term::ScopedProbe scoped(probe);
  EXPECT_EQ(SelectOneFlag(Flags({{"region", {"eu", true}}}), "region", {"us"}, "Region"), "eu");
  // A default is not taken on a terminal: the list opens (and fails here, having no terminal
  // to draw on).
  EXPECT_EQ(ErrorOf([] {
              // On a terminal a flag that was not given is ignored, so Select runs and fails at
              // the form's check of standard error.
              SelectOneFlag(Flags({{"region", {"us", false}}}), "region", {}, "R");
            }),
            "standard error is not a terminal (give the value by its flag; see --help)");
  EXPECT_EQ(ErrorOf([] {
              SelectOneFlag(Flags({{"region", {"", true}}}), "region", {}, "R");
            }),
            "standard error is not a terminal (give the value by its flag; see --help)");
}

// Here standard input is no terminal either, so every case that asks fails on standard input
// rather than standard error.
TEST(InputFlagTest, Table) {
  term::ScopedProbe probe(NoTerminal());
  struct Case {
    std::string name;
    std::map<std::string, TextFlag> flags;
    std::string value;
    std::string error;
  };
  const Case cases[] = {
      {"given value without asking", {{"name", {"shop", true}}}, "shop", ""},
      {"given empty asks",
       {{"name", {"", true}}},
       "",
       "standard input is not a terminal (give the value by its flag; see --help)"},
      {"not given asks despite a default",
       {{"name", {"dflt", false}}},
       "",
       "standard input is not a terminal (give the value by its flag; see --help)"},
      {"no such flag: the lookup's error", {}, "", "flag accessed but not defined: name"},
  };
  for (const Case& c : cases) {
    std::string value;
    const std::string error =
        ErrorOf([&] { value = InputFlag(Flags(c.flags), "name", "Name", "prefill"); });
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(PromptsTest, OffTerminalEveryPromptFailsAtOnce) {
  term::ScopedProbe probe(NoTerminal());
  // Confirm swallows the form's error, so both defaults give false.
  EXPECT_FALSE(Confirm("Sure?", false));
  EXPECT_FALSE(Confirm("Sure?", true));
  EXPECT_EQ(ErrorOf([] { Select("Pick", {"a"}, ""); }),
            "standard input is not a terminal (give the value by its flag; see --help)");
  EXPECT_EQ(ErrorOf([] { MultiSelect("Pick", {"a"}, {"a"}); }),
            "standard input is not a terminal (give the value by its flag; see --help)");
}

}  // namespace
}  // namespace orvo::ui
