#include "internal/error.h"

#include <cstring>

namespace orvo {

ErrnoError::ErrnoError(const std::string& what, int err)
    : Error(what + ": " + std::strerror(err)), code_(err) {}

Error Wrap(std::string_view step, const std::exception& cause, std::exception_ptr cause_ptr) {
  return Error(std::string(step) + ": " + cause.what(), std::move(cause_ptr));
}

void RethrowWrapped(std::string_view step) {
  std::exception_ptr current = std::current_exception();
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& cause) {
    throw Wrap(step, cause, current);
  }
}

}  // namespace orvo
