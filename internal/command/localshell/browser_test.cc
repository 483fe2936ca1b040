/*
 * Tests the browser opener against a local HTTP server, with a fake xdg-open placed first on PATH
 * that records the URL it receives.
 */
#include "internal/command/localshell/browser.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/process/files.h"

namespace orvo::command::localshell {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// An xdg-open first on PATH that writes its argument to a file.
class FakeBrowser {
 public:
  FakeBrowser() : path_(getenv("PATH")) {
    // The script writes to a .part file and then renames it, so WaitForUrl never reads the file
    // before its line is complete.
    WriteFile(dir_ / "xdg-open", "#!/bin/sh\necho \"$1\" > " + opened().string() + ".part && mv " +
                                     opened().string() + ".part " + opened().string() + "\n");
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
    // Prepends the scratch directory to PATH; the destructor restores the value saved in path_.
    setenv("PATH", (dir_.path().string() + ":" + path_).c_str(), 1);
  }
  ~FakeBrowser() { setenv("PATH", path_.c_str(), 1); }
  std::filesystem::path opened() const { return dir_ / "opened"; }
  std::string WaitForUrl() const {
    while (!std::filesystem::exists(opened())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadFile(opened());
  }

 private:
  ScratchDir dir_;
  std::string path_;
};

TEST(OpenBrowserWhenReady, OpensOnlyOnceThePageAnswers200) {
  httplib::Server server;
  std::atomic<int> requests = 0;
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    // The first two requests get 503 and the third gets 200, so the opener must poll three times
    // before the browser starts.
    res.status = ++requests < 3 ? 503 : 200;
  });
  // Binding to a free loopback port first makes the URL known before the serving thread starts
  // listening.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  FakeBrowser browser;
  const std::string url = "http://localhost:" + std::to_string(port) + "/";
  OpenBrowserWhenReady({}, url);
  // echo adds a newline after the URL.
  EXPECT_EQ(browser.WaitForUrl(), url + "\n");
  EXPECT_EQ(requests, 3);
  server.stop();
  serving.join();
}

TEST(OpenBrowserWhenReady, EndsWithoutABrowserWhenStopped) {
  FakeBrowser browser;
  std::stop_source stop;
  // Nothing needs to answer at this URL; the stop request alone has to end the wait, and no
  // browser may open.
  std::thread waiting([&] { OpenBrowserWhenReady(stop.get_token(), "http://localhost:1/"); });
  stop.request_stop();
  waiting.join();
  EXPECT_FALSE(std::filesystem::exists(browser.opened()));
}

}  // namespace
}  // namespace orvo::command::localshell
