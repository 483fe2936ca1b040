/*
 * Checks ReadWholeFile on files on either side of its bound, and the error texts and codes for a
 * missing path and a directory.
 */
#include "internal/read_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo {
namespace {

using testing_support::ScratchDir;
using testing_support::ThrowsErrorText;

TEST(ReadWholeFile, ReadsUpToTheBound) {
  struct Case {
    size_t size;
    size_t bound;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, true},  {0, 10, true},          {10, 10, true},          {11, 10, false},
      {1, 0, false}, {100000, 100000, true}, {100001, 100000, false}, {100000, 1 << 20, true},
  };
  ScratchDir dir;
  const auto path = dir / "file";
  for (const Case& c : cases) {
    std::string content(c.size, 'x');
    // Every seventh byte gets a different value, so a shifted or dropped chunk changes the content
    // the comparison sees.
    for (size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>(i % 251);
    testing_support::WriteFile(path, content);
    if (c.fits) {
      EXPECT_EQ(ReadWholeFile(path, c.bound), content) << c.size << " of " << c.bound;
    } else {
      EXPECT_THAT([&] { ReadWholeFile(path, c.bound); },
                  ThrowsErrorText("read " + path.string() + ": larger than " +
                                  std::to_string(c.bound) + " bytes"));
    }
  }
}

TEST(ReadWholeFile, FailuresNameTheFileAndKeepTheReason) {
  ScratchDir dir;
  struct Case {
    std::filesystem::path path;
    std::string text;
    int code;
  };
  // A directory opens read-only without error, so its failure comes from read, as EISDIR, and the
  // text starts with "read".
  const Case cases[] = {
      {dir / "missing", "open " + (dir / "missing").string() + ": No such file or directory",
       ENOENT},
      {dir.path(), "read " + dir.path().string() + ": Is a directory", EISDIR},
  };
  for (const Case& c : cases) {
    try {
      ReadWholeFile(c.path, 100);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const ErrnoError& error) {
      EXPECT_EQ(error.what(), c.text);
      EXPECT_EQ(error.code(), c.code);
    }
  }
}

}  // namespace
}  // namespace orvo
