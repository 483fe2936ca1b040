/*
 * Opens the log once at construction, truncating it with mode 0600, and closes it on destruction.
 * Each Write dumps one record as a single JSON line and writes it with a loop under the mutex, so
 * lines from concurrent callers never interleave.
 */
#include "testing/fakeplatform/call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "internal/error.h"

namespace orvo::fakeplatform {

CallLog::CallLog(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
  if (fd_ < 0) throw ErrnoError("open call log " + path.string());
}

CallLog::~CallLog() { ::close(fd_); }

void CallLog::Write(const nlohmann::ordered_json& record) {
  // Invalid UTF-8 in a record is replaced rather than throwing.
  std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  for (size_t done = 0; done < line.size();) {
    // A short write resumes at `done`, and EINTR retries.
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ErrnoError("write call log " + path_.string());
    done += static_cast<size_t>(n);
  }
}

}  // namespace orvo::fakeplatform
