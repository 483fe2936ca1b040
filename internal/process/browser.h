// Opening the system browser.
#pragma once

#include <string>

namespace orvo::process {

// Starts "xdg-open" (found on PATH) with `url` as its one argument, detached: its standard
// streams on /dev/null, in a session of its own, never waited for and never ended by the tool.
// Throws orvo::Error ("exec: xdg-open: ...") only when it cannot be started.
void OpenBrowser(const std::string& url);

}  // namespace orvo::process
