// Subcommands added on first need: a command line builds only the part of the tree it reaches,
// and what it prints is what the whole tree would print.
#include <gtest/gtest.h>

#include <sstream>

#include "internal/cli/builtins.h"
#include "internal/cli/command.h"

namespace orvo::cli {
namespace {

// Root with a deferred group "cluster" (leaves "scale" and "tags") and an eager leaf "info".
struct Tree {
  Tree() : root("app", "An app") {
    root.SetVersion("app 1\n");
    auto group = std::make_unique<Command>("cluster", "Clusters");
    group->SetSubcommands([this](Command& children) {
      ++built;
      for (const char* name : {"scale", "tags"}) {
        auto leaf = std::make_unique<Command>(name, std::string("Leaf ") + name);
        leaf->SetRun([this, name](Context&) { ran = name; });
        children.AddCommand(std::move(leaf));
      }
    });
    root.AddCommand(std::move(group));
    auto info = std::make_unique<Command>("info", "Info");
    info->SetArgs(ArbitraryArgs()).SetRun([this](Context& ctx) { info_args = ctx.args; });
    root.AddCommand(std::move(info));
    AddBuiltinCommands(root);
  }

  std::string Run(const std::vector<std::string>& argv) {
    std::ostringstream out, err;
    std::map<std::string, std::any> values;
    root.Execute(argv, out, err, values);
    return out.str();
  }

  Command root;
  int built = 0;
  std::string ran;
  std::vector<std::string> info_args;
};

TEST(DeferredSubcommands, BuiltOnlyWhenAWordOrAPrintoutReachesThem) {
  struct Case {
    std::vector<std::string> argv;
    int built;
  };
  const Case cases[] = {
      {{"--version"}, 0}, {{"--help"}, 0},          {{}, 0},
      {{"info", "x"}, 0}, {{"__complete", ""}, 0},  {{"cluster", "scale"}, 1},
      {{"cluster"}, 1},   {{"help", "cluster"}, 1}, {{"__complete", "cluster", ""}, 1},
  };
  for (const auto& c : cases) {
    Tree t;
    t.Run(c.argv);
    EXPECT_EQ(t.built, c.built) << testing::PrintToString(c.argv);
  }
}

TEST(DeferredSubcommands, BehaveAsTheWholeTree) {
  Tree t;
  t.Run({"cluster", "tags"});
  EXPECT_EQ(t.ran, "tags");
  t.Run({"cluster", "scale"});
  EXPECT_EQ(t.ran, "scale");
  EXPECT_EQ(t.built, 1) << "built once";

  // A word naming a subcommand of a group the line does not enter stays an argument.
  t.Run({"info", "scale"});
  EXPECT_EQ(t.info_args, std::vector<std::string>{"scale"});

  Tree u;
  std::string help = u.Run({"cluster", "--help"});
  EXPECT_NE(help.find("Available Commands:\n  scale       Leaf scale\n  tags        Leaf tags\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(Complete(u.root, {"cluster", "t"}), std::vector<std::string>{"tags\tLeaf tags"});

  // Added later, a subcommand comes after the deferred ones.
  Tree v;
  Command& group = *v.root.FindChild("cluster");
  group.AddCommand(std::make_unique<Command>("after", "Added later"));
  ASSERT_EQ(group.children().size(), 3u);
  EXPECT_EQ(group.children().back()->Name(), "after");
  EXPECT_EQ(group.children().front()->parent(), &group);
}

}  // namespace
}  // namespace orvo::cli
