// The seam through which the toolkit asks the operating system about terminals: environment
// variables, whether a descriptor is a terminal, and its size. Tests replace it with ScopedProbe.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvo::ui::term {

// A terminal size in character cells.
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Probe {
  // The value of an environment variable; nothing when it is unset.
  std::function<std::optional<std::string>(const std::string& name)> getenv;
  // Whether the descriptor refers to a terminal.
  std::function<bool(int fd)> is_terminal;
  // The size of the terminal behind the descriptor; nothing when it has none.
  std::function<std::optional<Size>(int fd)> size;

  // The operating system's answers.
  static Probe Real();
};

// The probe in force for the process: the real one unless a ScopedProbe replaced it.
const Probe& CurrentProbe();

// Replaces the process's probe for its lifetime; for tests. Not thread-safe against concurrent
// use of the probe; nest them only in stack order.
class ScopedProbe {
 public:
  explicit ScopedProbe(Probe probe);
  ~ScopedProbe();
  ScopedProbe(const ScopedProbe&) = delete;
  ScopedProbe& operator=(const ScopedProbe&) = delete;

 private:
  const Probe* previous_;
  Probe probe_;
};

}  // namespace orvo::ui::term
