// The token state file "orvo/auth_v2.yml" in the XDG state directory: the browser sign-in's
// tokens between runs. Always written whole: a temporary file with mode 0600 in the same
// directory, renamed over the old one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "internal/auth/token.h"
#include "internal/error.h"

namespace orvo::auth {

struct StoredToken {
  std::string access_token{};
  std::string refresh_token{};
  std::string id_token{};
  int64_t expiry = 0;  // nanoseconds since the Unix epoch
  bool open_browser = false;

  // Type "Bearer", the stored tokens, expiry = the epoch plus `expiry`: 0 is long expired.
  Token ToToken() const;
  // Takes the access and refresh tokens and the expiry of `token`; a token that never expires is
  // stored with an expiry long past, so a later reading finds it expired.
  void SetFrom(const Token& token);
};

// A state file that exists but cannot be read or parsed. The text names the file.
class StateFileError : public Error {
 public:
  // "<path>: <problem>".
  StateFileError(std::filesystem::path path, const std::string& problem);
  // A file that cannot be read: the text is the cause's, which names the file already.
  StateFileError(std::filesystem::path path, const std::exception& cause,
                 std::exception_ptr cause_ptr);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The state file's path: below $XDG_STATE_HOME when that is absolute, else below
// $HOME/.local/state. Missing directories on the way are created with mode 0700; the file's own
// directory must belong to the user ("<dir>: owned by another user (uid N)") and is made
// owner-only. Throws orvo::Error.
std::filesystem::path StateFilePath(const EnvLookup& env);

// The file's values; a missing key keeps its default. Only a regular file of at most 1 MiB is
// read: a link at the final name, a FIFO, a device or a directory is refused unread, and so is a
// file of another user ("<path>: owned by another user (uid N)"). A file others may read is made
// owner-only (0600). Throws StateFileError.
StoredToken ReadStateFile(const std::filesystem::path& path);
// Writes all five values, replacing the file whole; temporaries that killed writes left beside it
// go. Throws orvo::Error ("write <path>: <cause>").
void WriteStateFile(const std::filesystem::path& path, const StoredToken& values);
// Removes the file, whatever it holds, without reading it, and every temporary of its writes; a
// missing file is no error. Throws ErrnoError ("remove <path>: <cause>").
void RemoveStateFile(const std::filesystem::path& path);

}  // namespace orvo::auth
