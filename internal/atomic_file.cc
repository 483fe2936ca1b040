#include "internal/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "internal/error.h"
#include "internal/write_all.h"

namespace orvo {
namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Puts the directory's entries on disk, so that a crash after the rename cannot bring back the
// old file. A file system that cannot sync a directory says EINVAL; it has nothing more to do.
void SyncDirectory(const std::filesystem::path& dir) {
  const std::filesystem::path name = dir.empty() ? "." : dir;
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw ErrnoError("open " + name.string());
  if (::fsync(fd.get()) != 0 && errno != EINVAL) throw ErrnoError("sync " + name.string());
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Options options) : target_(std::move(target)) {
  const std::filesystem::path dir = target_.parent_path();
  if (options.temporary_name.empty()) {
    // mkostemp creates with O_EXCL and tries other names while one is taken.
    const std::string pattern = (dir / (target_.filename().string() + ".tmp-XXXXXX")).string();
    std::string name = pattern;
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd_) throw ErrnoError("create " + pattern);
    temporary_ = name;
  } else {
    temporary_ = dir / options.temporary_name;
    if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT) {
      throw ErrnoError("remove " + temporary_.string());
    }
    // Fails when something was put there since the unlink; that is left alone.
    fd_.reset(::open(temporary_.c_str(), kCreateFlags, options.mode));
    if (!fd_) throw ErrnoError("create " + temporary_.string());
  }
  if (::fchmod(fd_.get(), options.mode) != 0) {
    const int error = errno;
    // The destructor does not run for a constructor that throws.
    ::unlink(temporary_.c_str());
    throw ErrnoError("chmod " + temporary_.string(), error);
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::Write(std::string_view bytes) {
  if (synced_) throw std::logic_error("AtomicFile::Write after Sync");
  if (!WriteAll(fd_.get(), bytes)) throw ErrnoError("write " + temporary_.string());
}

void AtomicFile::Sync() {
  if (synced_) return;
  if (::fsync(fd_.get()) != 0) throw ErrnoError("sync " + temporary_.string());
  if (!fd_.Close()) throw ErrnoError("close " + temporary_.string());
  synced_ = true;
}

void AtomicFile::Commit() {
  Sync();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw ErrnoError("rename " + temporary_.string() + " to " + target_.string());
  }
  committed_ = true;
  SyncDirectory(target_.parent_path());
}

}  // namespace orvo
