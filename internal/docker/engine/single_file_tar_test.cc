/*
 * Checks SingleFileTar against the system's tar. Each archive it builds is written to a scratch
 * directory and extracted or listed there by a shell command. The extracted file's content and
 * mode, and tar's error output, are then compared with what went in. Names that ustar cannot hold
 * must throw.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "internal/docker/engine/client.h"
#include "internal/error.h"
#include "testing/process/files.h"

namespace orvo::docker::engine {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Runs the system's tar in `dir` with `arguments`; its standard output and error go to files.
int Tar(const ScratchDir& dir, const std::string& arguments) {
  // The directory is single-quoted for the shell. Output and errors go to files in that directory,
  // so a failed assertion can print err.
  std::string command = "cd '" + dir.path().string() + "' && tar " + arguments + " >out 2>err";
  return std::system(command.c_str());
}

TEST(SingleFileTar, TheSystemTarExtractsContentAndMode) {
  struct Case {
    std::string name, content;
    int mode;
  };
  for (const Case& c : {
           // The cases cover a quote and a backslash in the content, an empty body with no data
           // block, exactly one block needing no padding, and 1029 bytes with NULs, which pad out
           // to three data blocks.
           Case{"client.cnf", "[client]\npassword=\"a\\\"b\"\n", 0600},
           Case{"empty", "", 0644},
           Case{"exact-block", std::string(512, 'x'), 0755},
           Case{"odd", std::string(1025, '\0') + "tail", 0640},
       }) {
    ScratchDir dir;
    std::string archive = SingleFileTar(c.name, c.content, c.mode);
    EXPECT_EQ(archive.size() % 512, 0u) << c.name;
    WriteFile(dir / "a.tar", archive);
    // --no-same-owner stops tar from trying to give the file the header's uid 0.
    // --warning=no-timestamp silences warnings about the header's modification time, so err can be
    // checked for emptiness.
    ASSERT_EQ(Tar(dir, "--no-same-owner --warning=no-timestamp -xf a.tar"), 0)
        << c.name << ": " << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(dir / "err"), "") << c.name;
    EXPECT_EQ(ReadFile(dir / c.name), c.content) << c.name;
    struct stat info {};
    ASSERT_EQ(stat((dir / c.name).c_str(), &info), 0) << c.name;
    // tar applies the umask unless told otherwise; compare with what it would keep.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode) & ~mask) << c.name;
  }
}

TEST(SingleFileTar, EndsWithTwoZeroBlocksAndListsOneFile) {
  std::string archive = SingleFileTar("f", "abc", 0600);
  // One header block, one padded block for the three bytes, and two zero blocks: 4 × 512.
  ASSERT_EQ(archive.size(), 512u * 4);
  EXPECT_EQ(archive.substr(1024), std::string(1024, '\0'));
  ScratchDir dir;
  WriteFile(dir / "a.tar", archive);
  ASSERT_EQ(Tar(dir, "-tvf a.tar"), 0) << ReadFile(dir / "err");
  std::string listing = ReadFile(dir / "out");
  // Mode 0600 lists as -rw-------, which shows the mode field was written in octal where tar reads
  // it.
  EXPECT_EQ(listing.substr(0, 10), "-rw-------") << listing;
  EXPECT_NE(listing.find(" f\n"), std::string::npos) << listing;
}

TEST(SingleFileTar, RefusesNamesUstarCannotHold) {
  EXPECT_THROW(SingleFileTar("", "x", 0600), Error);
  EXPECT_THROW(SingleFileTar(std::string(101, 'a'), "x", 0600), Error);
}

}  // namespace
}  // namespace orvo::docker::engine
