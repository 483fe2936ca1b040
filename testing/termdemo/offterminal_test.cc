// Every prompt, run with an empty standard input that is no terminal, ends at once with an error
// (Confirm with no): none waits for input that cannot come. The spinner runs its action without
// drawing.
#include <gtest/gtest.h>

#include "testing/process/run.h"

namespace orvo::testing {
namespace {

using testing_support::Result;
using testing_support::RunProgram;

// One termdemo invocation, with the exit status and the exact standard output it must give.
struct OffTerminalCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string output;
};

// The confirm case asks with default yes yet must answer false; every failing prompt prints its
// error on standard output, as termdemo's main does, and exits 1, while selectone fails on the
// missing flag rather than on the terminal.
TEST(OffTerminalTest, EveryPromptFailsAtOnce) {
  const OffTerminalCase cases[] = {
      {"confirm", {"confirm", "Sure?", "yes"}, 0, "answer: false\n"},
      {"select",
       {"select", "Pick", "", "a", "b"},
       1,
       "error: standard input is not a terminal (give the value by its flag; see --help)\n"},
      {"multiselect",
       {"multiselect", "Pick", "a", "a", "b"},
       1,
       "error: standard input is not a terminal (give the value by its flag; see --help)\n"},
      {"input not given",
       {"input", "Name", "prefill"},
       1,
       "error: standard input is not a terminal (give the value by its flag; see --help)\n"},
      {"input given", {"input", "Name", "prefill", "--given=shop"}, 0, "answer: shop\n"},
      {"selectone with default",
       {"selectone", "Region", "region", "--default=eu", "eu", "us"},
       0,
       "answer: eu\n"},
      {"selectone without value",
       {"selectone", "Region", "region", "eu", "us"},
       1,
       "error: flag region is required\n"},
      {"group form",
       {"scale", "2", "1"},
       1,
       "error: standard input is not a terminal (give the value by its flag; see --help)\n"},
      {"spinner runs the action unseen",
       {"spinner", "Working...", "result"},
       0,
       "answer: created\n"},
      {"spinner passes the action's error", {"spinner", "Working...", "fail"}, 1, "error: boom\n"},
  };
  // The binary is put before each case's arguments; status, output and an empty standard error are
  // all checked, so a message on the wrong stream fails the case.
  for (const OffTerminalCase& c : cases) {
    std::vector<std::string> argv = {TERMDEMO_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Result result = RunProgram(argv);
    // The standard error is shown with the case name, to explain a wrong status.
    EXPECT_EQ(result.status, c.exit_code) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, c.output) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
  }
}

// TERM and COLORTERM claim a truecolour terminal, yet the expected text holds frames and no escape
// sequences.
TEST(OffTerminalTest, StylesOffTerminalHaveFramesButNoColour) {
  const Result result =
      RunProgram({TERMDEMO_BINARY, "styles"},
                 {.env = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}});
  EXPECT_EQ(result.status, 0) << result.err;
  // The header "Name" comes out as "NAME"; the two wide characters of 漢字 take four columns,
  // filling the cell as NAME does, and 12 is right-aligned into "  12".
  EXPECT_EQ(result.out,
            "╭──────╮\n│ Done │\n╰──────╯\n"
            "╭──────╮\n│ Note │\n╰──────╯\n"
            " Careful \n"
            "Title\n"
            "┌──────┬──────┐\n"
            "│ NAME │ KEYS │\n"
            "├──────┼──────┤\n"
            "│ 漢字 │   12 │\n"
            "└──────┴──────┘\n");
}

}  // namespace
}  // namespace orvo::testing
