#include "internal/command/localshell/browser.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "internal/curl/transfer.h"
#include "internal/process/process.h"

namespace orvo::command::localshell {
namespace {

bool Answers200(std::stop_token stop, const std::string& url) {
  try {
    return curl::Transfer({.url = url, .protocols = "http", .stop = stop}).status == 200;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void OpenBrowserWhenReady(std::stop_token stop, const std::string& url) {
  std::mutex mutex;
  std::condition_variable_any pause;
  while (!Answers200(stop, url)) {
    std::unique_lock lock(mutex);
    if (pause.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; }) ||
        stop.stop_requested()) {
      return;
    }
  }
  try {
    process::Detach({.argv = {"xdg-open", url}});
  } catch (const std::exception&) {
    // No browser then; the web interface runs all the same.
  }
}

}  // namespace orvo::command::localshell
