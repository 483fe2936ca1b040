// Waiting on what child processes of a test leave behind: files they write and their end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace orvo::testing_support {

// The file's text once it ends in a newline (written whole); empty when that takes longer than
// `limit`.
std::string AwaitLine(const std::filesystem::path& path,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));

// Whether the process has ended: gone, or a zombie its parent has not collected yet.
bool Ended(pid_t pid);
// Whether the process is gone altogether, collected by its parent.
bool Reaped(pid_t pid);
// Waits up to `limit` for `done(pid)`; its last answer.
bool AwaitProcess(bool (*done)(pid_t), pid_t pid,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace orvo::testing_support
