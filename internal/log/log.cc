#include "internal/log/log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>

#include "internal/encoding/quote.h"
#include "internal/log/duration.h"

namespace orvo::log {
namespace {

constexpr const char* kFaint = "\x1b[2m";
constexpr const char* kReset = "\x1b[0m";

std::string LevelText(Level level) {
  switch (level) {
    case Level::kDebug:
      return "DBG";
    case Level::kInfo:
      return "\x1b[92mINF\x1b[0m";
    case Level::kWarn:
      return "\x1b[93mWRN\x1b[0m";
    case Level::kError:
      return "\x1b[91mERR\x1b[0m";
  }
  return "";
}

// Blanks, equals signs, quotes and backslashes would make the line ambiguous; a control
// character or invalid UTF-8 from a peer's text would reach the terminal.
bool NeedsQuoting(const std::string& text) {
  return text.empty() || text.find_first_of(" =\"\\") != std::string::npos ||
         !encoding::Printable(text);
}

std::string ValueText(const Value& value) {
  struct Visitor {
    std::string operator()(const std::string& s) const {
      return NeedsQuoting(s) ? encoding::Quote(s) : s;
    }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v);
      return buf;
    }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::chrono::nanoseconds v) const { return FormatDuration(v); }
  };
  return std::visit(Visitor{}, value);
}

// The process-wide logger. Never destroyed: gRPC's threads may still write a line while the
// process exits, after every static of ours would be gone.
std::atomic<std::shared_ptr<Logger>>& DefaultSlot() {
  static auto& slot =
      *new std::atomic<std::shared_ptr<Logger>>(std::make_shared<Logger>(std::cerr, Level::kWarn));
  return slot;
}

}  // namespace

std::string FormatRecord(std::chrono::system_clock::time_point time, Level level,
                         std::string_view message, std::initializer_list<Attr> attrs) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);

  std::string line = std::string(kFaint) + clock + kReset + " " + LevelText(level) + " ";
  line += message;
  for (const auto& attr : attrs) {
    line += " ";
    line += kFaint + attr.key + "=" + kReset + ValueText(attr.value);
  }
  return line;
}

Logger::Logger(std::ostream& out, Level min, Clock clock)
    : out_(out),
      min_(min),
      clock_(clock ? std::move(clock) : Clock(std::chrono::system_clock::now)) {}

void Logger::Log(Level level, std::string_view message, std::initializer_list<Attr> attrs) {
  if (!Enabled(level)) return;
  std::string line = FormatRecord(clock_(), level, message, attrs) + "\n";
  std::lock_guard lock(mutex_);
  out_ << line << std::flush;
}

void Install(Level min, std::ostream& out) {
  std::shared_ptr<Logger> old = DefaultSlot().exchange(std::make_shared<Logger>(out, min));
  // Each record holds its logger while it is written, and none starts on the old one now: once
  // those under way are done, the old logger and its stream may go.
  while (old.use_count() > 1) std::this_thread::yield();
}

void Write(Level level, std::string_view message, std::initializer_list<Attr> attrs) {
  DefaultSlot().load()->Log(level, message, attrs);
}

}  // namespace orvo::log
