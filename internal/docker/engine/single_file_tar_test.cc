#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/docker/engine/client.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-tar-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(SingleFileTar, TheSystemTarExtractsContentAndMode) {
  struct Case {
    std::string name, content;
    int mode;
  };
  for (const Case& c : {
           Case{"client.cnf", "[client]\npassword=\"a\\\"b\"\n", 0600},
           Case{"empty", "", 0644},
           Case{"exact-block", std::string(512, 'x'), 0755},
           Case{"odd", std::string(1025, '\0') + "tail", 0640},
       }) {
    TempDir dir;
    std::string archive = SingleFileTar(c.name, c.content, c.mode);
    EXPECT_EQ(archive.size() % 512, 0u) << c.name;
    { std::ofstream(dir.path() + "/a.tar", std::ios::binary) << archive; }
    std::string command = "tar --no-same-owner -xf '" + dir.path() + "/a.tar' -C '" + dir.path() +
                          "' --warning=no-timestamp 2>'" + dir.path() + "/err'";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.name << ": " << ReadFile(dir.path() + "/err");
    EXPECT_EQ(ReadFile(dir.path() + "/err"), "") << c.name;
    const std::string extracted = dir.path() + "/" + c.name;
    EXPECT_EQ(ReadFile(extracted), c.content) << c.name;
    struct stat info {};
    ASSERT_EQ(stat(extracted.c_str(), &info), 0) << c.name;
    // tar applies the umask unless told otherwise; compare with what it would keep.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode) & ~mask) << c.name;
  }
}

TEST(SingleFileTar, EndsWithTwoZeroBlocksAndListsOneFile) {
  std::string archive = SingleFileTar("f", "abc", 0600);
  ASSERT_EQ(archive.size(), 512u * 4);
  EXPECT_EQ(archive.substr(1024), std::string(1024, '\0'));
  TempDir dir;
  { std::ofstream(dir.path() + "/a.tar", std::ios::binary) << archive; }
  std::string listing = dir.path() + "/list";
  std::string command = "tar -tvf '" + dir.path() + "/a.tar' >'" + listing + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = ReadFile(listing);
  EXPECT_EQ(text.substr(0, 10), "-rw-------") << text;
  EXPECT_NE(text.find(" f\n"), std::string::npos) << text;
}

TEST(SingleFileTar, RefusesNamesUstarCannotHold) {
  EXPECT_THROW(SingleFileTar("", "x", 0600), Error);
  EXPECT_THROW(SingleFileTar(std::string(101, 'a'), "x", 0600), Error);
}

}  // namespace
}  // namespace orvo::docker::engine
