/*
 * Exercises the token state file from outside: the path chosen from environment variables, the
 * directories made on the way, which files ReadStateFile accepts and how it reports bad ones, what
 * WriteStateFile emits, and how writes and removals treat temporaries left by killed writes. Each
 * test works in its own ScratchDir, and FakeEnv replaces the process environment, so no real
 * variable is read. Cases using kOtherUser depend on chown succeeding, which their ASSERT_EQ
 * checks stop on. Tests that check created modes set umask to 0 around the call, so the mode seen
 * is the one the code asked for.
 */
#include "internal/auth/state_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "internal/atomic_file.h"
#include "testing/matchers/error_text.h"
#include "testing/oauth/signin_peer.h"
#include "testing/process/files.h"

namespace orvo::auth {
namespace {

namespace fs = std::filesystem;
using testing_support::FileMode;
using testing_support::ScratchDir;
using testing_support::ThrowsErrorText;

// The map is copied into the lambda, so the lookup outlives the caller's map; an absent name gives
// nullopt, which StateFilePath treats like an unset variable.
EnvLookup FakeEnv(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

// Binary mode writes the text byte for byte; the temporary stream is flushed and closed at the end
// of the statement, before the next call reads the file.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(StateFilePath, FollowsTheXdgRules) {
  ScratchDir dir;
  const std::string home = (dir / "home").string();
  const std::string state = (dir / "state").string();
  struct Case {
    std::map<std::string, std::string> env;
    fs::path path;
  };
  // In order: an absolute XDG_STATE_HOME wins; a relative or an empty one falls back to
  // HOME/.local/state; without XDG_STATE_HOME, HOME alone decides.
  const Case cases[] = {
      {{{"XDG_STATE_HOME", state}, {"HOME", home}}, fs::path(state) / "orvo/auth_v2.yml"},
      {{{"XDG_STATE_HOME", "relative/dir"}, {"HOME", home}},
       fs::path(home) / ".local/state/orvo/auth_v2.yml"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", home}}, fs::path(home) / ".local/state/orvo/auth_v2.yml"},
      {{{"HOME", home}}, fs::path(home) / ".local/state/orvo/auth_v2.yml"},
  };
  for (const Case& c : cases) EXPECT_EQ(StateFilePath(FakeEnv(c.env)), c.path);
  // With neither variable, StateFilePath throws before it creates any directory.
  EXPECT_THROW(StateFilePath(FakeEnv({})), Error);
}

TEST(StateFilePath, CreatesOnlyMissingDirectoriesOwnerOnly) {
  ScratchDir dir;
  fs::create_directory(dir / "home");
  // A 0755 home shows that an existing directory is left alone rather than narrowed to 0700.
  fs::permissions(dir / "home", fs::perms(0755));
  // With umask 0, the 0700 on the created directories comes from the mode mkdir was given, not
  // from the process mask.
  mode_t old = umask(0);
  fs::path path = StateFilePath(FakeEnv({{"HOME", (dir / "home").string()}}));
  umask(old);
  EXPECT_EQ(FileMode(dir / "home"), 0755u);
  for (const char* created : {"home/.local", "home/.local/state", "home/.local/state/orvo"}) {
    EXPECT_EQ(FileMode(dir / created), 0700u) << created;
  }
  EXPECT_FALSE(fs::exists(path)) << "finding the path writes no file";
}

// Tests run as root, which may hand a file to another user.
constexpr uid_t kOtherUser = 65534;

TEST(StateFilePath, TheFilesDirectoryIsTheUsersOwnAndOwnerOnly) {
  struct Case {
    unsigned mode;
    uid_t owner;
    std::string error;  // after "<dir>: "; empty: used, with mode 0700
  };
  const Case cases[] = {
      {0700, geteuid(), ""},
      {0755, geteuid(), ""},
      {0777, geteuid(), ""},
      {0700, kOtherUser, "owned by another user (uid 65534)"},
  };
  // A fresh ScratchDir for each case, since each case changes the mode and owner of its orvo
  // directory.
  for (const Case& c : cases) {
    ScratchDir dir;
    const fs::path orvo = dir / "state/orvo";
    fs::create_directories(orvo);
    fs::permissions(orvo, fs::perms(c.mode));
    // A group of -1 leaves the group unchanged, so only the owner moves.
    ASSERT_EQ(chown(orvo.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    auto env = FakeEnv({{"XDG_STATE_HOME", (dir / "state").string()}});
    if (c.error.empty()) {
      EXPECT_EQ(StateFilePath(env), orvo / "auth_v2.yml");
      EXPECT_EQ(FileMode(orvo), 0700u) << std::oct << c.mode;
      continue;
    }
    // The message names the directory, not the file, since the check is on the directory.
    EXPECT_THAT([&] { StateFilePath(env); }, ThrowsErrorText(orvo.string() + ": " + c.error));
  }
}

TEST(StateFile, ReadOnlyWhenTheUsersOwnAndMadeOwnerOnly) {
  struct Case {
    unsigned mode;
    uid_t owner;
    bool read;
  };
  const Case cases[] = {
      {0600, geteuid(), true}, {0644, geteuid(), true},   {0666, geteuid(), true},
      {0400, geteuid(), true}, {0600, kOtherUser, false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const fs::path path = dir / "auth_v2.yml";
    WriteText(path, "access_token: a\n");
    fs::permissions(path, fs::perms(c.mode));
    ASSERT_EQ(chown(path.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    // A foreign file is refused right after opening, before any byte is read.
    if (!c.read) {
      EXPECT_THAT(
          [&] { ReadStateFile(path); },
          ThrowsErrorText<StateFileError>(path.string() + ": owned by another user (uid 65534)"));
      continue;
    }
    EXPECT_EQ(ReadStateFile(path).access_token, "a");
    // c.mode & 0700 traces the rule: 0644 and 0666 both become 0600, while 0400 has no group or
    // other bits and so stays 0400 untouched.
    EXPECT_EQ(FileMode(path), c.mode & 0700) << std::oct << c.mode;
  }
}

// A regular file named state sits where a directory must go: mkdir of that name reports EEXIST and
// is passed over, but mkdir of orvo inside it fails, so an Error comes out.
TEST(StateFilePath, FailsWhereADirectoryCannotBe) {
  ScratchDir dir;
  WriteText(dir / "state", "a file");
  EXPECT_THROW(StateFilePath(FakeEnv({{"XDG_STATE_HOME", (dir / "state").string()}})), Error);
}

TEST(StateFile, WrittenWholeOwnerOnlyAndReadBack) {
  ScratchDir dir;
  fs::path path = dir / "auth_v2.yml";
  // An old file of mode 0644 shows that the new file does not inherit the old mode: it replaces
  // the old file rather than rewriting it.
  WriteText(path, "old");
  fs::permissions(path, fs::perms(0644));
  // The quote, colon and space in the access token check that the double-quoted output reads back
  // unchanged.
  StoredToken values{.access_token = "acc: \"x\"",
                     .refresh_token = "ref",
                     .id_token = "id",
                     .expiry = -6795364578871345152,
                     .open_browser = false};
  mode_t old = umask(0);
  WriteStateFile(path, values);
  umask(old);
  // With umask 0, the 0600 comes from the write itself.
  EXPECT_EQ(FileMode(path), 0600u);
  StoredToken read = ReadStateFile(path);
  EXPECT_EQ(read.access_token, values.access_token);
  EXPECT_EQ(read.refresh_token, "ref");
  EXPECT_EQ(read.id_token, "id");
  EXPECT_EQ(read.expiry, values.expiry);
  // Counting the entries shows that the temporary was renamed over the file, leaving exactly one.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(entry.path(), path) << "no temporary file is left";
  }
  EXPECT_EQ(entries, 1);
}

TEST(StateFile, DefaultsAsFiveKeys) {
  ScratchDir dir;
  // A default StoredToken: the keys come out in WriteStateFile's order, which is alphabetical, and
  // the strings are double-quoted even when empty.
  WriteStateFile(dir / "f.yml", StoredToken{});
  std::ifstream in(dir / "f.yml");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The final newline is the one WriteStateFile appends after the emitter's text.
  EXPECT_EQ(text,
            "access_token: \"\"\nexpiry: 0\nid_token: \"\"\nopen_browser: false\n"
            "refresh_token: \"\"\n");
}

TEST(StateFile, Reading) {
  struct Case {
    std::string text;
    std::string error;  // after "<path>: "; empty: parses
    std::string access_token;
    int64_t expiry = 0;
  };
  const Case cases[] = {
      {"access_token: a\nexpiry: 5\n", "", "a", 5},
      {"", "", "", 0},
      {"unknown: 1\n", "", "", 0},
      {"access_token: ~\n", "", "", 0},
      {"access_token: [1, 2]\n", "invalid value of access_token", "", 0},
      {"expiry: soon\n", "invalid value of expiry", "", 0},
      {"expiry: 1.5\n", "invalid value of expiry", "", 0},
      {"- a\n- b\n", "not a YAML mapping", "", 0},
      {"plain text", "not a YAML mapping", "", 0},
      {"access_token: \"secret-abc", "not valid YAML (line 1)", "", 0},
      {"access_token: secret-abc: x\n", "not valid YAML (line 1)", "", 0},
      {"a: 1\nb: [\n", "not valid YAML (line 3)", "", 0},
  };
  // One path is reused; WriteText truncates, so no case sees the text of the one before.
  ScratchDir dir;
  fs::path path = dir / "auth_v2.yml";
  for (const Case& c : cases) {
    WriteText(path, c.text);
    if (c.error.empty()) {
      StoredToken values = ReadStateFile(path);
      EXPECT_EQ(values.access_token, c.access_token) << c.text;
      EXPECT_EQ(values.expiry, c.expiry) << c.text;
      continue;
    }
    EXPECT_THAT([&] { ReadStateFile(path); },
                ThrowsErrorText<StateFileError>(path.string() + ": " + c.error))
        << c.text;
  }
}

TEST(StateFile, OnlyARegularFileIsRead) {
  ScratchDir dir;
  fs::create_directory(dir / "dir.yml");
  // A value of 1 << 20 bytes plus the key and newline puts the file past the 1048576-byte limit
  // that the error names.
  WriteText(dir / "huge.yml", "access_token: " + std::string(1 << 20, 'a') + "\n");
  WriteText(dir / "real.yml", "access_token: planted\n");
  // link.yml points at a readable file of the user's own, so only the refusal to follow links
  // keeps its content from being read.
  fs::create_symlink(dir / "real.yml", dir / "link.yml");
  // zero.yml links to a device; it is refused as a link before the device is ever opened.
  fs::create_symlink("/dev/zero", dir / "zero.yml");
  // The FIFO has no writer; a non-blocking open returns at once, and fstat then rejects it as not
  // a regular file.
  ASSERT_EQ(mkfifo((dir / "fifo.yml").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {dir / "dir.yml", (dir / "dir.yml").string() + ": not a regular file"},
      {dir / "fifo.yml", (dir / "fifo.yml").string() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {dir / "link.yml", (dir / "link.yml").string() + ": a symbolic link, not a regular file"},
      {dir / "zero.yml", (dir / "zero.yml").string() + ": a symbolic link, not a regular file"},
      {dir / "missing.yml",
       "open " + (dir / "missing.yml").string() + ": No such file or directory"},
      {dir / "huge.yml", "read " + (dir / "huge.yml").string() + ": larger than 1048576 bytes"},
  };
  // Every case must throw a StateFileError whose path() is the path passed in, even where the text
  // comes from the open or read cause.
  for (const Case& c : cases) {
    try {
      ReadStateFile(c.path);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const StateFileError& error) {
      EXPECT_EQ(error.what(), c.error);
      EXPECT_EQ(error.path(), c.path) << "the error names the file";
    }
  }
}

TEST(StateFile, RemovedUnread) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.yml").c_str(), 0600), 0);
  // broken.yml would fail to parse and the FIFO would block an ordinary open; removal succeeds on
  // both because it never opens the file.
  WriteText(dir / "broken.yml", "access_token: [");
  for (const char* name : {"fifo.yml", "broken.yml", "missing.yml"}) {
    RemoveStateFile(dir / name);
    // symlink_status looks at the name itself, so nothing is left at the name either.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
  }
}

// A write killed before its rename, in a child that dies without unwinding: its temporary file
// holds the tokens. `age_seconds` back-dates it.
fs::path KilledWrite(const fs::path& path, int age_seconds) {
  // The pipe carries the temporary's name from the child to the parent, since only the child's
  // AtomicFile knows it.
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  if (child == 0) {
    AtomicFile file(path, {.mode = 0600});
    file.Write("access_token: \"left-behind\"\n");
    const std::string name = file.temporary_path().string();
    (void)!write(pipe_fds[1], name.data(), name.size());
    // _exit runs no destructors, so AtomicFile never cleans up, and the temporary stays as a
    // killed write would leave it.
    _exit(0);
  }
  close(pipe_fds[1]);
  char name[4096];
  // A single read is taken as the whole name; if n is not positive the path is empty, and the
  // exists check below fails.
  ssize_t n = read(pipe_fds[0], name, sizeof name);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::path temporary(std::string(name, n > 0 ? static_cast<size_t>(n) : 0));
  EXPECT_TRUE(fs::exists(temporary));
  // Both the access and modification times are set age_seconds back; RemoveTemporaries judges age
  // by the modification time.
  timespec times[2] = {{time(nullptr) - age_seconds, 0}, {time(nullptr) - age_seconds, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, temporary.c_str(), times, 0), 0);
  return temporary;
}

TEST(StateFile, TemporariesOfKilledWritesGo) {
  ScratchDir dir;
  const fs::path path = dir / "auth_v2.yml";
  // Neither of these matches: one has a non-alphanumeric character in its six-character suffix,
  // and the other is the temporary of another name, so both must survive every call.
  WriteText(dir / "auth_v2.yml.tmp-other!", "not ours");
  WriteText(dir / "other.yml.tmp-abcdef", "not ours");
  // An hour old, past the 60-second threshold that WriteStateFile uses.
  const fs::path old = KilledWrite(path, 3600);
  // At age 0 it is younger than that threshold, so the write keeps it.
  const fs::path recent = KilledWrite(path, 0);
  WriteStateFile(path, {});
  EXPECT_FALSE(fs::exists(old)) << "a later write removes a left-over temporary";
  EXPECT_TRUE(fs::exists(recent)) << "one of a write still under way stays";
  // RemoveStateFile uses a minimum age of zero, so even the recent temporary goes.
  RemoveStateFile(path);
  EXPECT_FALSE(fs::exists(recent)) << "logout leaves no copy of the tokens";
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(dir / "auth_v2.yml.tmp-other!"));
  EXPECT_TRUE(fs::exists(dir / "other.yml.tmp-abcdef"));
}

TEST(StateFile, WriteFailureLeavesTheOldFile) {
  ScratchDir dir;
  // The parent directory does not exist, so creating the temporary fails, and the error names its
  // name template.
  const fs::path missing = dir / "missing/auth_v2.yml";
  EXPECT_THAT([&] { WriteStateFile(missing, {}); },
              ThrowsErrorText("write " + missing.string() + ": create " + missing.string() +
                              ".tmp-XXXXXX: No such file or directory"));
  // A directory in the file's place: the rename fails and the temporary file goes.
  fs::create_directories(dir / "taken/auth_v2.yml/inside");
  EXPECT_THAT([&] { WriteStateFile(dir / "taken/auth_v2.yml", {}); },
              ThrowsErrorText(::testing::StartsWith(
                  "write " + (dir / "taken/auth_v2.yml").string() + ": rename ")));
  // One entry in taken means that only the blocking directory remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "taken"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orvo::auth
