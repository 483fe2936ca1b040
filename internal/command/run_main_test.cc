/*
 * Runs RunMain over a table of cases against one root command, "tool", with three subcommands, and
 * checks the exit status and the exact text on each stream. One tree serves every case, and each
 * case gets fresh streams.
 */
#include "internal/command/run_main.h"

#include <gtest/gtest.h>

#include <sstream>

#include "internal/error.h"

namespace orvo::command {
namespace {

TEST(RunMain, ExitStatusAndTheErrorLine) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // The "partial" line in the failing case shows that what a handler printed before throwing stays
  // on out. The last case expects each control character escaped and the newline kept.
  const Case cases[] = {
      {"success", {"ok"}, 0, "done\n", ""},
      {"failing handler", {"fail"}, 1, "partial\n", "Error: step: cause\n"},
      {"usage error", {"nosuch"}, 1, "", "Error: unknown command \"nosuch\" for \"tool\"\n"},
      {"a peer's message shown escaped, line ends kept",
       {"peer"},
       1,
       "",
       "Error: desc = \\x1b]0;owned\\a\\u009b\nsecond line\n"},
  };
  cli::Command root("tool", "");
  auto ok = std::make_unique<cli::Command>("ok", "");
  ok->SetRun([](cli::Context& c) { c.out << "done\n"; });
  root.AddCommand(std::move(ok));
  auto fail = std::make_unique<cli::Command>("fail", "");
  fail->SetRun([](cli::Context& c) {
    c.out << "partial\n";
    throw Error("step: cause");
  });
  root.AddCommand(std::move(fail));
  auto peer = std::make_unique<cli::Command>("peer", "");
  peer->SetRun([](cli::Context&) { throw Error("desc = \x1b]0;owned\x07\xc2\x9b\nsecond line"); });
  root.AddCommand(std::move(peer));
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunMain(root, c.args, out, err), c.status) << c.name;
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
  }
}

}  // namespace
}  // namespace orvo::command
