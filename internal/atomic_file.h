// Replacing a file whole: readers see the old file or the new one, never a part of either.
//
//   AtomicFile file(path, {.mode = 0600});
//   file.Write(text);
//   file.Commit();  // without it, the destructor removes the temporary file
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "internal/unique_fd.h"

namespace orvo {

class AtomicFile {
 public:
  struct Options {
    // The new file's permissions exactly, whatever the umask.
    mode_t mode = 0600;
    // The temporary file's name in the target's directory. Empty: the target's name plus
    // ".tmp-" and six random characters. A file or link already at a fixed name is removed
    // first; either way the temporary file is created new and no link is ever followed.
    std::string temporary_name{};
  };

  // Creates the temporary file beside `target`, so the final rename stays on one file system.
  // Throws ErrnoError ("remove <temporary>: ...", "create <temporary>: ...").
  AtomicFile(std::filesystem::path target, Options options);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& temporary_path() const { return temporary_; }

  // Appends `bytes`. Throws ErrnoError ("write <temporary>: ...").
  void Write(std::string_view bytes);
  // Puts the bytes on disk and closes the temporary file, which may then be read by its path;
  // nothing more can be written. Throws ErrnoError ("sync <temporary>: ...", "close ...").
  void Sync();
  // Syncs unless done, renames the temporary file over the target and syncs the target's
  // directory, so the new file survives a crash. Throws ErrnoError ("rename <temporary> to
  // <target>: ..."; after the rename, "open <directory>: ..." or "sync <directory>: ...").
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  UniqueFd fd_;
  bool synced_ = false;
  bool committed_ = false;
};

}  // namespace orvo
