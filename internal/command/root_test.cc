// End-to-end tests of the process shell: the built binary run as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "testing/e2e/orvo_test.h"

namespace orvo::command {
namespace {

using testing_support::Result;
using testing_support::RunOptions;
using testing_support::RunOrvo;

// The real tree with hidden probe commands (testing/shellprobe).
Result RunProbe(const std::vector<std::string>& args, const RunOptions& options) {
  // The probe binary runs like orvo itself, with `args` after its path.
  std::vector<std::string> argv = {SHELLPROBE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::RunProgram(argv, options);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Running orvo with no arguments prints the root help on stdout and exits 0.
TEST(Root, AloneShowsGroupedHelp) {
  Result r = RunOrvo({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* heading :
       {"Instance Commands:", "Infrastructure Commands:", "Operations Commands:",
        "Project Commands:", "Additional Commands:"}) {
    // Each heading must sit on its own line, so a heading word inside some description does not
    // count.
    EXPECT_TRUE(Contains(r.out, std::string("\n") + heading + "\n")) << heading << "\n" << r.out;
  }
  // Groups list their members; auth, self-update and info stand outside them.
  size_t additional = r.out.find("Additional Commands:");
  // outpost belongs to the infrastructure group, so it must be listed before the operations
  // heading.
  EXPECT_LT(r.out.find("  outpost "), r.out.find("Operations Commands:"));
  // The commands outside every group, the built-in help and completion among them, appear after
  // "Additional Commands:".
  for (const char* name : {"  auth ", "  self-update ", "  info ", "  help ", "  completion "}) {
    EXPECT_GT(r.out.find(name), additional) << name;
  }
}

struct FailCase {
  std::vector<std::string> args;
  std::string error;
};

TEST(Root, FailuresPrintOneErrorLine) {
  // Each case is a parse or argument error that must yield exit 1 and exactly this text on stderr.
  const FailCase cases[] = {
      {{"nosuch"}, "Error: unknown command \"nosuch\" for \"orvo\"\n"},
      {{"tunnel", "host"}, "Error: accepts 2 arg(s), received 1\n"},
      {{"--bogus"}, "Error: unknown flag: --bogus\n"},
      {{"instance", "--env"}, "Error: flag needs an argument: --env\n"},
  };
  for (const auto& c : cases) {
    Result r = RunOrvo(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "") << "no usage text after an error";
  }
}

TEST(Root, GroupWithUnknownWordShowsItsHelp) {
  // An unknown word under a group is not an error: the group's help is printed and the exit is 0.
  Result r = RunOrvo({"instance", "nosuch"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.rfind("Manage Corvana Cloud instances: create, inspect,", 0) == 0) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(Root, VersionLine) {
  Result r = RunOrvo({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.rfind("orvo version ", 0) == 0) << r.out;
  EXPECT_TRUE(Contains(r.out, " built on ")) << r.out;
  // Exactly one newline, so the version is a single line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  // -v is verbose, not the version.
  Result v = RunOrvo({"-v"});
  EXPECT_EQ(v.status, 0);
  // With -v alone, the root help is shown, starting with the root's short description.
  EXPECT_TRUE(v.out.rfind("CLI tool to work with Stellarch", 0) == 0) << v.out;
}

TEST(Root, GroupTitlesAndAliasesOfTopLevelCommands) {
  // p is an alias of project, and its help lists both names.
  Result r = RunOrvo({"p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.rfind("Project related commands\n", 0) == 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Aliases:\n  project, p\n")) << r.out;
  // `help info` shows the long text of the info command, wrapped across lines.
  Result info = RunOrvo({"help", "info"});
  EXPECT_TRUE(Contains(info.out,
                       "This command establishes a connection to the healthcheck "
                       "service of the\nStellarch"))
      << info.out;
  // The usage line shows tunnel's two positional argument names.
  Result tunnel = RunOrvo({"tunnel", "--help"});
  EXPECT_TRUE(Contains(tunnel.out, "orvo tunnel [remote-hostname] [remote-port] [flags]"))
      << tunnel.out;
}

TEST(Root, GlobalFlagsAreAcceptedEverywhere) {
  // --v2 is accepted though ignored, and global flags may follow a subcommand.
  Result r = RunOrvo({"instance", "--v2", "--env=production", "--output", "json", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A boolean flag given an unparsable value fails with both the value and the flag named.
  Result bad = RunOrvo({"instance", "--v2=maybe"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "Error: invalid argument \"maybe\" for \"--v2\" flag: not a boolean\n");
}

TEST(Root, CompletionScriptCompletesInBash) {
  Result script = RunOrvo({"completion", "bash"});
  ASSERT_EQ(script.status, 0);
  std::string path = ::testing::TempDir() + "/orvo-completion.bash";
  // The temporary ofstream closes at the end of this statement, so the file is complete before
  // bash sources it.
  std::ofstream(path) << script.out;
  // Completes "orvo inst" and "orvo instance --ou" the way bash would on Tab.
  std::string probe = "source " + path +
                      "\n"
                      "COMP_WORDS=(" ORVO_BINARY
                      " inst); COMP_CWORD=1; _orvo_complete\n"
                      "echo \"${COMPREPLY[*]}\"\n"
                      "COMP_WORDS=(" ORVO_BINARY
                      " instance --ou); COMP_CWORD=2; _orvo_complete\n"
                      "echo \"${COMPREPLY[*]}\"\n";
  // bash -s reads the probe from stdin; ORVO_BINARY sits between string literals, so it must
  // expand to one.
  Result r = testing_support::RunProgram({"/bin/bash", "-s"}, {.stdin_text = probe});
  EXPECT_EQ(r.status, 0) << r.err;
  // "inst" matches both instance and instance-data, and "--ou" matches both --output and
  // --outpost, each in that order.
  EXPECT_EQ(r.out, "instance instance-data\n--output --outpost\n") << r.err;
  // For zsh and fish, only the presence of a __complete call is checked.
  for (const char* shell : {"zsh", "fish"}) {
    Result other = RunOrvo({"completion", shell});
    EXPECT_EQ(other.status, 0);
    EXPECT_TRUE(Contains(other.out, "__complete")) << shell;
  }
}

// What a debug record shows on standard error, with verbose from its three sources.
TEST(Root, VerboseLogsOnStandardErrorOnly) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    bool logs;
  };
  // Verbose comes from -v, --verbose or ORVO_VERBOSE, and in the environment "true" turns it on
  // while "yes" does not.
  const Case cases[] = {
      {{"__log-probe"}, {}, false},
      {{"__log-probe", "-v"}, {}, true},
      {{"__log-probe", "--verbose"}, {}, true},
      {{"__log-probe"}, {{"ORVO_VERBOSE", "true"}}, true},
      {{"__log-probe"}, {{"ORVO_VERBOSE", "yes"}}, false},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env = c.env;
    Result r = RunProbe(c.args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // "DBG " marks a debug record, which must reach stderr exactly when verbose is on and never
    // reach stdout.
    EXPECT_EQ(Contains(r.err, "DBG "), c.logs) << r.err;
    EXPECT_FALSE(Contains(r.out, "DBG ")) << r.out;
  }
}

// The registry's view of the global settings, printed by a hidden probe command.
TEST(Root, SettingPrecedence) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string key;
    std::string want;
  };
  // The cases prove this order, highest first: the flag, the automatic ORVO_ name spelled with the
  // key's dash, the first bound name, the second bound name, then the default.
  const Case cases[] = {
      {"cognito_alone", {}, {{"COGNITO_CLIENT_ID", "cog"}}, "client-id", "cog"},
      {"orvo_beats_cognito",
       {},
       {{"ORVO_CLIENT_ID", "orvo"}, {"COGNITO_CLIENT_ID", "cog"}},
       "client-id",
       "orvo"},
      {"automatic_beats_bound",
       {},
       {{"ORVO_CLIENT-ID", "auto"}, {"ORVO_CLIENT_ID", "orvo"}},
       "client-id",
       "auto"},
      {"flag_beats_all",
       {"--client-id", "flag"},
       {{"ORVO_CLIENT-ID", "auto"}, {"ORVO_CLIENT_ID", "orvo"}, {"COGNITO_CLIENT_ID", "cog"}},
       "client-id",
       "flag"},
      {"empty_env_keeps_default", {}, {{"ORVO_ENV", ""}}, "env", "staging"},
      {"orvo_env", {}, {{"ORVO_ENV", "local"}}, "env", "local"},
      {"orvo_endpoint", {}, {{"ORVO_ENDPOINT", "127.0.0.1:1"}}, "endpoint", "127.0.0.1:1"},
      {"stellarch_endpoint_ignored", {}, {{"STELLARCH_ENDPOINT", "x:1"}}, "endpoint", ""},
      {"token_url_second_name", {}, {{"COGNITO_TOKEN_URL", "https://t"}}, "token-url", "https://t"},
      {"date_format_from_env", {}, {{"ORVO_DATE-FORMAT", "2006"}}, "date-format", "2006"},
  };
  for (const auto& c : cases) {
    // The probe takes the key first, with the case's flags after it.
    std::vector<std::string> args = {"__registry-probe", c.key};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.env = c.env;
    Result r = RunProbe(args, options);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    // The probe prints the resolved value and a newline, so an empty value prints just the
    // newline, as the STELLARCH_ENDPOINT case expects.
    EXPECT_EQ(r.out, c.want + "\n") << c.name;
  }
}

}  // namespace
}  // namespace orvo::command
