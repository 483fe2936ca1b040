// Errors of the interactive views that callers tell apart from other failures.
#pragma once

#include "internal/error.h"

namespace orvo::ui::term {

// The user left a form or a spinner with Ctrl+C.
class UserAborted : public Error {
 public:
  UserAborted() : Error("user aborted") {}
};

}  // namespace orvo::ui::term
