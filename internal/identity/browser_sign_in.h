// The process's browser sign-in, as the cloud identity uses it.
#pragma once

#include <ostream>

#include "internal/identity/id_token.h"

namespace orvo::identity {

// The browser sign-in over the token state file, printing its lines to `out`. Throws orvo::Error
// when the state file cannot be used.
BrowserSignIn NewBrowserSignIn(std::ostream& out);

}  // namespace orvo::identity
