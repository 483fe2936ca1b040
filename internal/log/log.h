// The process-wide structured logger: one coloured console line per record on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace orvo::log {

enum class Level { kDebug, kInfo, kWarn, kError };

// A value of an attribute. Durations print as Go-style duration text ("1.5ms").
using Value = std::variant<std::string, int64_t, double, bool, std::chrono::nanoseconds>;

struct Attr {
  Attr(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  Attr(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  Attr(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
  Attr(std::string k, int v) : key(std::move(k)), value(int64_t{v}) {}
  Attr(std::string k, int64_t v) : key(std::move(k)), value(v) {}
  Attr(std::string k, uint64_t v) : key(std::move(k)), value(static_cast<int64_t>(v)) {}
  Attr(std::string k, double v) : key(std::move(k)), value(v) {}
  Attr(std::string k, bool v) : key(std::move(k)), value(v) {}
  template <typename Rep, typename Period>
  Attr(std::string k, std::chrono::duration<Rep, Period> v)
      : key(std::move(k)), value(std::chrono::duration_cast<std::chrono::nanoseconds>(v)) {}

  std::string key;
  Value value;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

class Logger {
 public:
  // Writes records of `min` and above to `out`; `clock` gives the record time (local time shown).
  Logger(std::ostream& out, Level min, Clock clock = nullptr);

  bool Enabled(Level level) const { return level >= min_; }
  void Log(Level level, std::string_view message, std::initializer_list<Attr> attrs = {});

 private:
  std::ostream& out_;
  Level min_;
  Clock clock_;
  std::mutex mutex_;
};

// Formats one record as the console line, without the trailing newline.
std::string FormatRecord(std::chrono::system_clock::time_point time, Level level,
                         std::string_view message, std::initializer_list<Attr> attrs);

// Installs the process-wide logger (Warn on standard error until this is called), from any
// thread. It returns once no record is being written to the logger it replaces, and none is
// written there later, so the old `out` may go then; the new `out` must last until replaced. The
// last logger is never destroyed, so threads may log while the process exits.
void Install(Level min, std::ostream& out);
// Writes a record with the process-wide logger.
void Write(Level level, std::string_view message, std::initializer_list<Attr> attrs = {});

inline void Debug(std::string_view message, std::initializer_list<Attr> attrs = {}) {
  Write(Level::kDebug, message, attrs);
}
inline void Info(std::string_view message, std::initializer_list<Attr> attrs = {}) {
  Write(Level::kInfo, message, attrs);
}
inline void Warn(std::string_view message, std::initializer_list<Attr> attrs = {}) {
  Write(Level::kWarn, message, attrs);
}
inline void Error(std::string_view message, std::initializer_list<Attr> attrs = {}) {
  Write(Level::kError, message, attrs);
}

}  // namespace orvo::log
