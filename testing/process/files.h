// Whole-file reads and writes for tests that prepare and inspect files around a run, and
// scratch directories to hold them.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvo::testing_support {

// The file's bytes, empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes `content` as the whole file, making its directories first.
void WriteFile(const std::filesystem::path& path, const std::string& content);
// The permission bits of the file (as 0600), nothing when it cannot be looked at.
std::optional<unsigned> FileMode(const std::filesystem::path& path);
// The JSON lines of `path` (a call log, a request log), in order; none when it does not exist.
std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& path);

// A new directory, removed with all it holds when this goes.
class ScratchDir {
 public:
  // Below the system's temporary directory, or below `parent` (for hard links to files there).
  explicit ScratchDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace orvo::testing_support
