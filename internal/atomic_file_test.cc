/*
 * Tests AtomicFile against real files in a scratch directory. The target changes only on Commit
 * and takes the requested mode whatever the umask. No temporary file is left behind, and a link
 * planted at a fixed temporary name is replaced, not followed. A synced file can be read before
 * the rename, and each failure message names the path involved.
 */
#include "internal/atomic_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing_support::FileMode;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::ThrowsErrorText;
using testing_support::WriteFile;

// Sorted, so the comparison does not depend on the order the directory lists its entries in.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A umask in force for the life of this.
class Umask {
 public:
  // umask returns the mask it replaces, which the destructor puts back.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

struct Case {
  const char* name;
  mode_t mode;
  const char* temporary_name;  // empty: a random one
  mode_t umask;
  bool commit;
  bool plant_link;  // a link to a victim file at the fixed temporary name
  const char* target_after;
  std::vector<std::string> entries_after;
};

TEST(AtomicFile, ReplacesWholeOnCommitOnly) {
  // "mode despite umask" asks for 0755 under a 077 umask and still expects 0755. The "planted
  // link" cases expect "victim" to stay, because the constructor removes the link, not the file it
  // points to.
  const Case cases[] = {
      {"owner only", 0600, "", 0, true, false, "new", {"target"}},
      {"mode despite umask", 0755, "", 077, true, false, "new", {"target"}},
      {"abandoned", 0600, "", 022, false, false, "old", {"target"}},
      {"fixed name", 0755, ".target.new", 0, true, false, "new", {"target"}},
      {"fixed name abandoned", 0600, ".target.new", 0, false, false, "old", {"target"}},
      {"planted link", 0644, ".target.new", 0, true, true, "new", {"target", "victim"}},
      {"planted link abandoned", 0600, ".target.new", 0, false, true, "old", {"target", "victim"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path target = dir / "target";
    WriteFile(target, "old");
    fs::permissions(target, fs::perms(0640));
    if (c.plant_link) {
      WriteFile(dir / "victim", "keep me");
      fs::create_symlink(dir / "victim", dir / c.temporary_name);
    }
    // Set after the target and the link exist, so only the files AtomicFile creates see this mask.
    Umask mask(c.umask);
    {
      AtomicFile file(target, {.mode = c.mode, .temporary_name = c.temporary_name});
      if (*c.temporary_name != '\0') {
        EXPECT_EQ(file.temporary_path(), dir / c.temporary_name);
      }
      // symlink_status does not follow links, so this fails if the temporary path is still the
      // planted link.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file.temporary_path())));
      file.Write("ne");
      file.Write("w");
      if (c.commit) file.Commit();
    }
    EXPECT_EQ(ReadFile(target), c.target_after);
    // An abandoned file leaves the old target with the 0640 set above.
    EXPECT_EQ(FileMode(target), c.commit ? c.mode : 0640u);
    // The inner scope has ended, so the destructor has already removed any uncommitted temporary
    // file.
    EXPECT_EQ(Entries(dir.path()), c.entries_after) << "no temporary file stays";
    if (c.plant_link) {
      EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
    }
  }
}

TEST(AtomicFile, SyncedFileCanBeReadBeforeTheRename) {
  ScratchDir dir;
  AtomicFile file(dir / "target", {});
  file.Write("checked");
  file.Sync();
  EXPECT_EQ(ReadFile(file.temporary_path()), "checked");
  EXPECT_FALSE(fs::exists(dir / "target"));
  // After Sync the descriptor is closed, and Write refuses with logic_error; Commit still renames
  // without syncing again.
  EXPECT_THROW(file.Write("more"), std::logic_error);
  file.Commit();
  EXPECT_EQ(ReadFile(dir / "target"), "checked");
}

TEST(AtomicFile, FailuresNameTheFile) {
  ScratchDir dir;
  const fs::path missing = dir / "missing" / "target";
  // The random-name message shows the XXXXXX pattern, not a name that was tried, since the
  // constructor reports the pattern.
  EXPECT_THAT([&] { AtomicFile file(missing, {}); },
              ThrowsErrorText<ErrnoError>("create " + missing.string() +
                                          ".tmp-XXXXXX: No such file or directory"));
  EXPECT_THAT(
      [&] { AtomicFile file(missing, {.temporary_name = ".t"}); },
      ThrowsErrorText("create " + (dir / "missing/.t").string() + ": No such file or directory"));
  // A non-empty directory at the fixed name cannot be unlinked; only the message's prefix is
  // checked, as the errno text may differ.
  fs::create_directory(dir / ".busy");
  fs::create_directory(dir / ".busy/inside");
  EXPECT_THAT([&] { AtomicFile file(dir / "target", {.temporary_name = ".busy"}); },
              ThrowsErrorText(::testing::StartsWith("remove " + (dir / ".busy").string() + ": ")));
  // The target's place is taken by a directory that is not empty: the rename fails.
  fs::create_directory(dir / "target");
  WriteFile(dir / "target/inside", "x");
  {
    AtomicFile file(dir / "target", {.temporary_name = ".t"});
    EXPECT_THAT([&] { file.Commit(); },
                ThrowsErrorText(::testing::StartsWith("rename " + (dir / ".t").string() + " to " +
                                                      (dir / "target").string() + ": ")));
  }
  // Commit threw before marking the file committed, so the destructor removed ".t".
  EXPECT_FALSE(fs::exists(dir / ".t"));
}

}  // namespace
}  // namespace orvo
