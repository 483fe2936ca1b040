// Whole-file reads and writes for tests that prepare and inspect files around a run.
#pragma once

#include <filesystem>
#include <string>

namespace orvo::testing_support {

// The file's bytes, empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes `content` as the whole file, making its directories first.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace orvo::testing_support
