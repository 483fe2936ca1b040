/*
 * Opens a URL by detaching xdg-open with the URL as its only argument.
 */
#include "internal/process/browser.h"

#include "internal/process/process.h"

namespace orvo::process {

void OpenBrowser(const std::string& url) { Detach({.argv = {"xdg-open", url}}); }

}  // namespace orvo::process
