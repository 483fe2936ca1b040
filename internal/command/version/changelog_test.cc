// The changelog read from a directory: which entries count, their order and their failures.
#include "internal/command/version/changelog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::command::versioncmd {
namespace {

namespace fs = std::filesystem;
using testing_support::ThrowsErrorText;
using testing_support::WriteFile;

// Only a case-sensitive ".md" after the last dot counts. Upper-case and longer extensions and
// backup suffixes are rejected, while a name that is only ".md" is accepted.
TEST(IsMarkdownName, TheExtensionFromTheLastDotIsExactlyMd) {
  struct Case {
    std::string name;
    bool markdown;
  };
  const Case cases[] = {{"a.md", true},  {".md", true},        {"x.y.md", true}, {"A.MD", false},
                        {"a.Md", false}, {"a.md.txt", false},  {"md", false},    {"a.mdx", false},
                        {"a.", false},   {"notes.txt", false}, {"a.md~", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMarkdownName(c.name), c.markdown) << c.name;
}

using Items = std::vector<std::pair<std::string, std::string>>;

// Reduces the items to (id, content) pairs so that they compare as plain values.
Items Read(const fs::path& dir, std::ostream& out) {
  Items items;
  for (const auto& item : ReadChangelog(dir.string(), out)) {
    items.emplace_back(item.id(), item.content());
  }
  return items;
}

// Order is by bytes, so "Z.md" comes before "a.md". "A.MD", "notes.txt" and the directory "x.md"
// are skipped, and content is kept exactly as written, including whitespace and CR.
TEST(ReadChangelog, TakesMarkdownFilesInNameOrder) {
  testing_support::ScratchDir dir;
  WriteFile(dir / "b.md", "# B\n");
  WriteFile(dir / "a.md", "  A  \r\n");
  WriteFile(dir / "A.MD", "upper");
  WriteFile(dir / "Z.md", "z");
  WriteFile(dir / "notes.txt", "no");
  fs::create_directory(dir / "x.md");
  std::ostringstream out;
  EXPECT_EQ(Read(dir.path(), out),
            (Items{{"Z.md", "z"}, {"a.md", "  A  \r\n"}, {"b.md", "# B\n"}}));
  EXPECT_EQ(out.str(), "Listing changelog files...\n- Z.md\n- a.md\n- b.md\n");
}

TEST(ReadChangelog, DirectoryWithoutMarkdownGivesNoItems) {
  testing_support::ScratchDir dir;
  WriteFile(dir / "readme.txt", "x");
  std::ostringstream out;
  EXPECT_EQ(Read(dir.path(), out), Items{});
  EXPECT_EQ(out.str(), "Listing changelog files...\n");
}

// A missing path is reported before anything is written to out. A file given as the directory, or
// a path through a file, fails in the listing with the system's "Not a directory" text.
TEST(ReadChangelog, Failures) {
  testing_support::ScratchDir dir;
  WriteFile(dir / "file", "x");
  std::ostringstream out;
  const std::string missing = (dir / "missing").string();
  EXPECT_THAT([&] { ReadChangelog(missing, out); },
              ThrowsErrorText("directory " + missing + " does not exist"));
  EXPECT_EQ(out.str(), "") << "nothing is listed before the directory is known";
  const std::string file = (dir / "file").string();
  EXPECT_THAT([&] { ReadChangelog(file, out); },
              ThrowsErrorText("open " + file + ": Not a directory"));
  EXPECT_THAT([&] { ReadChangelog(file + "/sub", out); },
              ThrowsErrorText("open " + file + "/sub: Not a directory"));
}

// The error stops the whole read: a.md is already listed, c.md never is, and no items are
// returned.
TEST(ReadChangelog, UnreadableFileStopsAfterTheEarlierLines) {
  testing_support::ScratchDir dir;
  WriteFile(dir / "a.md", "a");
  // A link to a directory is no directory entry of its own: it is read, and fails.
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(dir / "sub", dir / "b.md");
  WriteFile(dir / "c.md", "c");
  std::ostringstream out;
  EXPECT_THAT([&] { ReadChangelog(dir.path().string(), out); },
              ThrowsErrorText(::testing::StartsWith("could not read file b.md: ")));
  EXPECT_EQ(out.str(), "Listing changelog files...\n- a.md\n");
}

}  // namespace
}  // namespace orvo::command::versioncmd
