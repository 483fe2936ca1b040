// Opening the system browser.
#pragma once

#include <string>

namespace orvo::auth {

// Starts "xdg-open" (found on PATH) with `url` as its one argument, its standard streams on
// /dev/null, and does not wait for it. Throws orvo::Error only when it cannot be started.
void OpenBrowser(const std::string& url);

}  // namespace orvo::auth
