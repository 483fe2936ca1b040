/*
 * Opens a URL in the user's browser by detaching xdg-open.
 */
#include "internal/auth/browser.h"

#include "internal/process/process.h"

namespace orvo::auth {

void OpenBrowser(const std::string& url) { process::Detach({.argv = {"xdg-open", url}}); }

}  // namespace orvo::auth
