// The one error type of orvo. Its text is what the user sees after "Error: ".
#pragma once

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace orvo {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  // A wrapping error: its text already contains the cause's text; the cause stays inspectable.
  Error(const std::string& message, std::exception_ptr cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}

  const std::exception_ptr& cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// A failed system call: "what: <the system's text for err>", with err kept for callers that tell
// causes apart (a missing file, say).
class ErrnoError : public Error {
 public:
  explicit ErrnoError(const std::string& what, int err = errno);
  int code() const { return code_; }

 private:
  int code_;
};

// "step: cause", keeping `cause` for ErrorAs. Use inside a catch block or with a stored pointer.
Error Wrap(std::string_view step, const std::exception& cause, std::exception_ptr cause_ptr);
// Wraps the exception being handled; call only from inside a catch block.
[[noreturn]] void RethrowWrapped(std::string_view step);

// Runs `f` and returns what it returns; a std::exception it throws comes out as "step: cause"
// with the cause kept for ErrorAs. Anything else passes through unchanged.
//   auto config = Step("read config", [&] { return ReadConfig(path); });
template <class F>
auto Step(std::string_view step, F&& f) -> decltype(std::forward<F>(f)()) {
  try {
    return std::forward<F>(f)();
  } catch (const std::exception&) {
    RethrowWrapped(step);
  }
}

// The first error of type E in the chain that starts at `error`, following Error causes.
template <typename E>
const E* ErrorAs(const std::exception& error) {
  const std::exception* current = &error;
  std::exception_ptr keep;
  while (current != nullptr) {
    if (auto* match = dynamic_cast<const E*>(current)) return match;
    auto* wrapped = dynamic_cast<const Error*>(current);
    if (wrapped == nullptr || !wrapped->cause()) return nullptr;
    keep = wrapped->cause();
    try {
      std::rethrow_exception(keep);
    } catch (const std::exception& next) {
      // Causes are owned by the chain, which outlives this walk.
      current = &next;
    } catch (...) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace orvo
