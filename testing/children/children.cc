#include "testing/children/children.h"

#include <fstream>
#include <thread>

namespace orvo::testing_support {
namespace {

constexpr auto kPause = std::chrono::milliseconds(5);

template <typename Done>
bool Await(Done done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return done();
    std::this_thread::sleep_for(kPause);
  }
  return true;
}

// The state letter of /proc/<pid>/stat, or 0 when there is no such process.
char State(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= text.size() ? 0 : text[name_end + 2];
}

}  // namespace

std::string AwaitLine(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  std::string text;
  Await(
      [&] {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !text.empty() && text.back() == '\n';
      },
      limit);
  return !text.empty() && text.back() == '\n' ? text : "";
}

bool Ended(pid_t pid) {
  const char state = State(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

bool Reaped(pid_t pid) { return State(pid) == 0; }

bool AwaitProcess(bool (*done)(pid_t), pid_t pid, std::chrono::milliseconds limit) {
  return Await([&] { return done(pid); }, limit);
}

}  // namespace orvo::testing_support
