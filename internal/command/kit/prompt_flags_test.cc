/*
 * Tests the flag lookup through a real command run. A child command with a text flag and a bool
 * flag sits under a root that has a persistent text flag, and the checks cover given values,
 * defaults, the given marker and the two refusals.
 */
#include "internal/command/kit/prompt_flags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <sstream>

#include "testing/matchers/error_text.h"

namespace orvo::command::kit {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

// Runs `words` on a command with a text flag "name" (default "dflt"), a bool flag "yes" and the
// persistent text flag "env" of its parent, and reads flags in the handler.
void RunWith(const std::vector<std::string>& words,
             const std::function<void(const ui::FlagLookup&)>& check) {
  cli::Command root("root", "");
  root.PersistentFlags().String("env", "", "staging", "");
  auto child = std::make_unique<cli::Command>("child", "");
  child->Flags().String("name", "", "dflt", "");
  child->Flags().Bool("yes", "", false, "");
  // The check runs inside the handler because the lookup holds the context by reference, and the
  // context only exists during Execute.
  child->SetRun([&](cli::Context& ctx) { check(PromptFlags(ctx)); });
  root.AddCommand(std::move(child));
  std::ostringstream out;
  std::map<std::string, std::any> values;
  root.Execute(words, out, out, values);
}

TEST(PromptFlags, ReadsGivenAndDefaultValuesOfOwnAndInheritedFlags) {
  RunWith({"child", "--name", "shop", "--env", "local"}, [](const ui::FlagLookup& flags) {
    EXPECT_EQ(flags("name").value, "shop");
    EXPECT_TRUE(flags("name").given);
    // "env" comes from the root's persistent flags, so this checks that inherited flags are found
    // too.
    EXPECT_EQ(flags("env").value, "local");
  });
  RunWith({"child"}, [](const ui::FlagLookup& flags) {
    EXPECT_EQ(flags("name").value, "dflt");
    EXPECT_FALSE(flags("name").given);
    EXPECT_FALSE(flags("env").given);
  });
  // A value given explicitly as empty still counts as given, so a prompt can tell it apart from a
  // flag left unset.
  RunWith({"child", "--name", ""}, [](const ui::FlagLookup& flags) {
    EXPECT_EQ(flags("name").value, "");
    EXPECT_TRUE(flags("name").given);
  });
}

TEST(PromptFlags, RefusesUnknownAndNonTextFlags) {
  RunWith({"child"}, [](const ui::FlagLookup& flags) {
    // The first message comes from the context's own flag lookup, the second from the kind check
    // in PromptFlags.
    EXPECT_THAT([&] { flags("other"); }, ThrowsErrorText("flag accessed but not defined: other"));
    EXPECT_THAT([&] { flags("yes"); }, ThrowsErrorText("flag yes holds no text"));
  });
}

}  // namespace
}  // namespace orvo::command::kit
