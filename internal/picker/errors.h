// The errors of a picker run that callers tell apart.
#pragma once

#include <string_view>

#include "internal/error.h"

namespace orvo::picker {

inline constexpr std::string_view kAbortedByUser = "aborted by User";

// The run ended without a chosen record: Esc or Ctrl+C, or Enter on no entry.
class AbortedByUser : public Error {
 public:
  AbortedByUser() : Error(std::string(kAbortedByUser)) {}
};

}  // namespace orvo::picker
