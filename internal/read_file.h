// Reading a whole file into memory, with a bound on its size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvo {

// The file's bytes. Throws ErrnoError ("open <path>: <reason>", "read <path>: <reason>"; code()
// tells a missing file apart) and Error ("read <path>: larger than <max_bytes> bytes") for a
// file past the bound, which is never read in full.
std::string ReadWholeFile(const std::filesystem::path& path, size_t max_bytes);

// The rest of the open file `fd`, named `path` in errors, with the same bound and errors.
std::string ReadToEnd(int fd, const std::filesystem::path& path, size_t max_bytes);

}  // namespace orvo
