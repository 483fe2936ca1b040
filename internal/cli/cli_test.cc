/*
 * Tests the command parser on a fixed tree built by Tree. Covered are flags placed anywhere, the
 * lone "--", defaults, argument rules, exact error texts, empty values after '=', help output and
 * completion candidates. Each case builds a fresh Tree, runs an argv through root.Execute, and
 * reads either what the leaf's lambda recorded into Tree's fields or what was written to out. A
 * case that throws must leave ran false, showing that errors stop the command before it runs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "internal/cli/builtins.h"
#include "internal/cli/command.h"
#include "internal/error.h"

namespace orvo::cli {
namespace {

// A small tree: root with a persistent flag, a group with a leaf that has typed flags.
struct Tree {
  // Builds app with persistent --verbose/-v and --env (default "staging"). Under it is group,
  // holding leaf (alias lf, exactly one argument, five typed flags) and req (two required text
  // flags). The built-in commands are added last.
  Tree() : root("app", "An app") {
    root.PersistentFlags().Bool("verbose", "v", false, "Verbose output");
    root.PersistentFlags().String("env", "", "staging", "Environment");
    auto group = std::make_unique<Command>("group", "A group");
    auto leaf = std::make_unique<Command>("leaf [name]", "A leaf");
    // The lambda writes through this into Tree's fields, which each test reads after Run returns.
    leaf->SetAliases({"lf"}).SetArgs(ExactArgs(1)).SetRun([this](Context& ctx) {
      ran = true;
      args = ctx.args;
      verbose = ctx.GetBool("verbose");
      env = ctx.GetString("env");
      ids = ctx.GetStringList("ids");
      labels = ctx.GetStringMap("label");
      count = ctx.GetInt64("count");
      force = ctx.GetBool("force");
      // Changed tells a value given on the line apart from a default; for example, "--count 5" is
      // given while no --count is not.
      count_given = ctx.Changed("count");
      name = ctx.GetString("name");
      name_given = ctx.Changed("name");
      ids_given = ctx.Changed("ids");
    });
    leaf->Flags().StringList("ids", "i", {}, "IDs");
    leaf->Flags().StringMap("label", "l", {}, "Labels");
    leaf->Flags().Int64("count", "c", 5, "Count");
    leaf->Flags().Bool("force", "f", false, "Force");
    leaf->Flags().String("name", "n", "", "Name");
    group->AddCommand(std::move(leaf));
    auto req = std::make_unique<Command>("req", "Needs flags");
    req->Flags().String("a", "", "", "A");
    req->Flags().String("b", "", "", "B");
    req->Flags().MarkRequired("a");
    req->Flags().MarkRequired("b");
    req->SetRun([this](Context&) { ran = true; });
    group->AddCommand(std::move(req));
    root.AddCommand(std::move(group));
    AddBuiltinCommands(root);
  }

  // Errors from Execute propagate out of Run as orvo::Error. Only standard output is returned, and
  // err is not read by these tests.
  std::string Run(const std::vector<std::string>& argv) {
    std::map<std::string, std::any> values;
    root.Execute(argv, out, err, values);
    return out.str();
  }

  Command root;
  std::ostringstream out, err;
  bool ran = false, verbose = false, force = false, count_given = false, name_given = false,
       ids_given = false;
  std::string env, name;
  std::vector<std::string> args, ids;
  std::map<std::string, std::string> labels;
  int64_t count = 0;
};

TEST(Cli, FlagsAnywhereOnTheLine) {
  Tree t;
  // Mixes flags before and between the subcommands with the alias lf. It also uses a list flag
  // repeated as "a,b" and "=c" and merged, a key=value map, and an explicit --force=false.
  t.Run({"--env", "local", "group", "lf", "x", "-v", "--ids", "a,b", "--ids=c", "-l", "k=v,q=r",
         "--count", "-3", "--force=false"});
  ASSERT_TRUE(t.ran);
  EXPECT_EQ(t.args, std::vector<std::string>{"x"});
  EXPECT_TRUE(t.verbose);
  EXPECT_EQ(t.env, "local");
  EXPECT_EQ(t.ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(t.labels, (std::map<std::string, std::string>{{"k", "v"}, {"q", "r"}}));
  // "-3" is taken as --count's value, because that flag takes one, rather than being read as a
  // shorthand.
  EXPECT_EQ(t.count, -3);
  EXPECT_TRUE(t.count_given);
  EXPECT_FALSE(t.force);
}

TEST(Cli, WordsAfterALoneDoubleHyphenAreArgumentsAsTheyStand) {
  struct Case {
    std::vector<std::string> argv;
    std::string arg;
  };
  // Each case puts exactly one word after "--", so ExactArgs(1) passes and that word, flag-like or
  // not, becomes the argument. In the last case, the bool --force takes no value, so the first
  // "--" ends the flags and the second is the argument.
  const Case cases[] = {
      {{"group", "leaf", "--count", "2", "--", "-v"}, "-v"},
      {{"group", "leaf", "--", "--bogus=1"}, "--bogus=1"},
      {{"group", "leaf", "--force", "--", "--"}, "--"},
  };
  for (const Case& c : cases) {
    Tree t;
    t.Run(c.argv);
    ASSERT_TRUE(t.ran) << c.arg;
    EXPECT_EQ(t.args, std::vector<std::string>{c.arg});
    EXPECT_FALSE(t.verbose) << c.arg;
  }
  Tree t;
  // "x" and "y" make two arguments, so ExactArgs(1) fails; words after "--" still count toward the
  // rule.
  EXPECT_THROW(t.Run({"group", "leaf", "x", "--", "y"}), Error) << "the rule counts them";
  EXPECT_FALSE(t.ran);
}

TEST(Cli, DefaultsWhenNotGiven) {
  Tree t;
  // Defaults arrive through the getters while Changed stays false, and an unset list is empty.
  t.Run({"group", "leaf", "x"});
  EXPECT_EQ(t.env, "staging");
  EXPECT_EQ(t.count, 5);
  EXPECT_FALSE(t.count_given);
  EXPECT_TRUE(t.ids.empty());
}

struct ErrorCase {
  std::vector<std::string> argv;
  std::string want;
};

TEST(Cli, Errors) {
  // Messages are compared in full, including the flag's "-c, --count" form. For req, both missing
  // flags are reported in one message.
  const ErrorCase cases[] = {
      {{"nope"}, "unknown command \"nope\" for \"app\""},
      {{"group", "leaf"}, "accepts 1 arg(s), received 0"},
      {{"group", "leaf", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"group", "leaf", "x", "--bogus"}, "unknown flag: --bogus"},
      {{"group", "leaf", "x", "--count", "many"},
       "invalid argument \"many\" for \"-c, --count\" flag: not an integer"},
      {{"group", "leaf", "x", "-l", "novalue"},
       "invalid argument \"novalue\" for \"-l, --label\" flag: novalue must be formatted as "
       "key=value"},
      {{"group", "req"}, "required flag(s) \"a\", \"b\" not set"},
      {{"group", "req", "--a", "1"}, "required flag(s) \"b\" not set"},
  };
  for (const auto& c : cases) {
    Tree t;
    try {
      t.Run(c.argv);
      ADD_FAILURE() << "no error for " << testing::PrintToString(c.argv);
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.want) << testing::PrintToString(c.argv);
    }
    EXPECT_FALSE(t.ran);
  }
}

// "--name=" gives the flag the empty text and the next word is never its value; the empty text
// then meets what the flag's kind makes of it.
TEST(Cli, EmptyValueAfterEqualsSign) {
  // Fields after error hold what an unchanged leaf run records. Aggregate initialization fills
  // them in order, so a case lists values only up to the last field it changes.
  struct Case {
    std::vector<std::string> argv;
    std::string error;  // empty: the leaf runs
    std::vector<std::string> args = {"x"};
    std::string name = "";
    bool name_given = false;
    std::string env = "staging";
    bool force = false;
    bool ids_given = false;
  };
  // "--env=" makes env empty, and "--name=a=" keeps everything after the first '='. An empty list
  // value counts as given yet leaves the list empty. Bool, integer and map flags reject the empty
  // text; the map message shows two spaces because the empty value is printed before "must". "-n="
  // yields "=", since shorthands do not split on '='.
  const Case cases[] = {
      // text
      {{"group", "leaf", "--name=", "x"}, "", {"x"}, "", true},
      {{"group", "leaf", "x", "--name="}, "", {"x"}, "", true},
      {{"--env=", "group", "leaf", "x"}, "", {"x"}, "", false, ""},
      {{"group", "leaf", "--name=a=", "x"}, "", {"x"}, "a=", true},
      // a word ending in "=" as the value of the flag before it stays as it is
      {{"group", "leaf", "--name", "--ids=", "x"}, "", {"x"}, "--ids=", true},
      // text list: the empty list
      {{"group", "leaf", "--ids=", "x"}, "", {"x"}, "", false, "staging", false, true},
      // bool
      {{"group", "leaf", "--force=false", "x"}, ""},
      {{"group", "leaf", "--force=true", "x"}, "", {"x"}, "", false, "staging", true},
      {{"group", "leaf", "--force", "x"}, "", {"x"}, "", false, "staging", true},
      {{"group", "leaf", "--force=", "x"},
       "invalid argument \"\" for \"-f, --force\" flag: not a boolean"},
      {{"--verbose=", "group", "leaf", "x"},
       "invalid argument \"\" for \"-v, --verbose\" flag: not a boolean"},
      // integer and key=value map
      {{"group", "leaf", "--count=", "5", "x"},
       "invalid argument \"\" for \"-c, --count\" flag: not an integer"},
      {{"group", "leaf", "--label=", "k=v", "x"},
       "invalid argument \"\" for \"-l, --label\" flag:  must be formatted as key=value"},
      // short forms keep their parsing
      {{"group", "leaf", "-n=", "x"}, "", {"x"}, "=", true},
      {{"group", "leaf", "-n", "", "x"}, "", {"x"}, "", true},
      // after a lone "--", a word as it stands
      {{"group", "leaf", "--", "--name="}, "", {"--name="}},
      {{"group", "leaf", "x", "--bogus="}, "unknown flag: --bogus"},
  };
  // SCOPED_TRACE tags every failure with the argv. A throwing case checks only the message and
  // that the leaf did not run, then moves on.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.argv));
    Tree t;
    try {
      t.Run(c.argv);
      EXPECT_EQ(c.error, "") << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
      EXPECT_FALSE(t.ran);
      continue;
    }
    ASSERT_TRUE(t.ran);
    EXPECT_EQ(t.args, c.args);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.name_given, c.name_given);
    EXPECT_EQ(t.env, c.env);
    EXPECT_EQ(t.force, c.force);
    EXPECT_EQ(t.ids_given, c.ids_given);
    // No case gives ids a value, so the list stays empty even when "--ids=" marks it as given.
    EXPECT_TRUE(t.ids.empty());
  }
}

TEST(Cli, GroupWithUnknownWordPrintsHelp) {
  Tree t;
  // An unknown word under group, which has no Run of its own, prints group's help listing leaf
  // instead of failing.
  std::string out = t.Run({"group", "nothing"});
  EXPECT_NE(out.find("Available Commands:"), std::string::npos) << out;
  EXPECT_NE(out.find("  leaf "), std::string::npos) << out;
}

TEST(Cli, HelpCommandAndFlag) {
  Tree t;
  std::string by_command = t.Run({"help", "group", "leaf"});
  Tree u;
  std::string by_flag = u.Run({"group", "leaf", "--help"});
  // "help group leaf" and "--help" on the leaf must produce identical text.
  EXPECT_EQ(by_command, by_flag);
  // The help text must list the aliases, each shorthand with its value type, defaults (with text
  // defaults quoted), and the root's persistent flags under Global Flags.
  EXPECT_NE(by_flag.find("Aliases:\n  leaf, lf"), std::string::npos) << by_flag;
  EXPECT_NE(by_flag.find("  -c, --count int"), std::string::npos) << by_flag;
  EXPECT_NE(by_flag.find("(default 5)"), std::string::npos) << by_flag;
  EXPECT_NE(by_flag.find("Global Flags:"), std::string::npos) << by_flag;
  EXPECT_NE(by_flag.find("(default \"staging\")"), std::string::npos) << by_flag;
}

TEST(Cli, CompletionCandidates) {
  Tree t;
  // Keeps only each candidate's name, dropping the tab and description that Complete appends.
  auto names = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.substr(0, line.find('\t')));
    return out;
  };
  EXPECT_EQ(names(Complete(t.root, {"gr"})), std::vector<std::string>{"group"});
  // --env takes "x" as its value, so "group" still descends, and "l" completes to leaf only, since
  // aliases are not offered.
  EXPECT_EQ(names(Complete(t.root, {"--env", "x", "group", "l"})),
            std::vector<std::string>{"leaf"});
  EXPECT_EQ(names(Complete(t.root, {"group", "leaf", "--co"})),
            std::vector<std::string>{"--count"});
  // --verbose is persistent on the root, so it is offered inside leaf through the inherited flags.
  EXPECT_EQ(names(Complete(t.root, {"group", "leaf", "--v"})),
            std::vector<std::string>{"--verbose"});
  Command& leaf = *t.root.FindChild("group")->FindChild("leaf");
  leaf.SetValidArgs({"remote-hostname", "remote-port"});
  // With valid arguments set, an empty word offers all of them; leaf has no children to add.
  EXPECT_EQ(names(Complete(t.root, {"group", "leaf", ""})),
            (std::vector<std::string>{"remote-hostname", "remote-port"}));
  EXPECT_EQ(names(Complete(t.root, {"group", "leaf", "remote-p"})),
            std::vector<std::string>{"remote-port"});
}

// A word in a flag's value position is the flag's own: no command name or flag fits there.
TEST(Cli, CompletionOffersNothingForAFlagsValue) {
  Tree t;
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  // The case with value "-" shows that the value check returns before the hyphen could make
  // Complete list flags.
  const Case cases[] = {
      {"persistent flag at the root", {"--env", ""}},
      {"persistent flag, value begun", {"--env", "st"}},
      {"value that begins with a hyphen", {"--env", "-"}},
      {"persistent flag below a group", {"group", "--env", ""}},
      {"local flag", {"group", "leaf", "--name", ""}},
      {"shorthand", {"group", "leaf", "-n", ""}},
      {"list flag", {"group", "leaf", "--ids", "g"}},
      {"int flag after a given value", {"group", "leaf", "--name", "x", "--count", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Complete(t.root, c.words), std::vector<std::string>{}) << c.name;
  }
  // A bool flag takes no value, and a value given with "=" leaves the next word free.
  EXPECT_FALSE(Complete(t.root, {"--verbose", "gr"}).empty());
  EXPECT_FALSE(Complete(t.root, {"--env=local", "gr"}).empty());
  // -f is force's bool shorthand, so "--co" after it is still completed as a flag.
  EXPECT_FALSE(Complete(t.root, {"group", "leaf", "-f", "--co"}).empty());
}

}  // namespace
}  // namespace orvo::cli

namespace orvo::cli {
namespace {

// Checks each ArgRule on its own against a plain command, passing n arguments named a0, a1 and so
// on.
TEST(Cli, ArgRules) {
  struct Case {
    ArgRule rule;
    int n;
    std::string error;  // empty: accepted
  };
  // NoArgs reports the first extra word as an unknown command of the command, not as a count.
  const Case cases[] = {
      {ArbitraryArgs(), 3, ""},
      {NoArgs(), 0, ""},
      {NoArgs(), 1, "unknown command \"a0\" for \"cmd\""},
      {ExactArgs(2), 2, ""},
      {ExactArgs(2), 3, "accepts 2 arg(s), received 3"},
      {MinimumNArgs(1), 0, "requires at least 1 arg(s), only received 0"},
      {MinimumNArgs(1), 4, ""},
      {MaximumNArgs(1), 2, "accepts at most 1 arg(s), received 2"},
      {RangeArgs(1, 2), 0, "accepts between 1 and 2 arg(s), received 0"},
      {RangeArgs(1, 2), 2, ""},
  };
  Command command("cmd", "");
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (int i = 0; i < c.n; ++i) args.push_back("a" + std::to_string(i));
    try {
      // Check either throws orvo::Error with the expected message or returns, which means the
      // count was accepted.
      c.rule.Check(command, args);
      EXPECT_EQ(c.error, "") << c.n;
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), c.error);
    }
  }
}

}  // namespace
}  // namespace orvo::cli
