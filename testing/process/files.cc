/*
 * Helpers for tests that prepare and inspect files: whole-file reads and writes through binary
 * streams, a stat-based permission lookup, a line-by-line JSON reader, and a scratch directory
 * made by mkdtemp and removed recursively when it goes.
 */
#include "testing/process/files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvo::testing_support {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // Streaming the whole buffer copies every byte; a file that failed to open leaves the result
  // empty.
  content << in.rdbuf();
  return content.str();
}

ScratchDir::ScratchDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "orvo-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then names the created directory.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::optional<unsigned> FileMode(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  return info.st_mode & 07777;
}

std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are skipped; a malformed line makes parse throw.
    if (!line.empty()) records.push_back(nlohmann::json::parse(line));
  }
  return records;
}

}  // namespace orvo::testing_support
