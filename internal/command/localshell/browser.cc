/*
 * Polls a local URL until it answers 200, then opens the browser on it, returning quietly when
 * stopped or when the browser fails.
 */
#include "internal/command/localshell/browser.h"

#include <chrono>

#include "internal/curl/transfer.h"
#include "internal/process/browser.h"
#include "internal/utils/pause.h"

namespace orvo::command::localshell {
namespace {

// Any transfer error, such as a refused connection while the server is still starting, counts as
// not ready, so polling goes on.
bool Answers200(std::stop_token stop, const std::string& url) {
  try {
    return curl::Transfer({.url = url, .protocols = "http", .stop = stop}).status == 200;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void OpenBrowserWhenReady(std::stop_token stop, const std::string& url) {
  // Only a page that answered 200 reaches the browser; otherwise the function just returns.
  if (!utils::RetryUntil(stop, std::chrono::seconds(1), [&] { return Answers200(stop, url); })) {
    return;
  }
  try {
    process::OpenBrowser(url);
  } catch (const std::exception&) {
    // No browser then; the web interface runs all the same.
  }
}

}  // namespace orvo::command::localshell
