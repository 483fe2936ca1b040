// Test support: the sign-in domain (server.js over oauth2-mock-server) on a free loopback port,
// and the fake browser.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process/background.h"
#include "testing/process/files.h"

namespace orvo::testing_support {

class SigninPeer {
 public:
  // Starts the peer with server.js's `flags` ("--refuse-refresh", "--client-secret", "s", ...).
  // Throws std::runtime_error with a clear message when node or the npm packages are missing.
  explicit SigninPeer(const std::vector<std::string>& flags = {});

  // "http://127.0.0.1:<port>": the origin of the sign-in domain.
  const std::string& origin() const { return origin_; }
  std::string token_url() const { return origin_ + "/oauth2/token"; }
  // The requests that reached it, in order: {"method", "path", "query", "authorization", "body"}.
  std::vector<nlohmann::json> Requests() const;
  // The token answers it gave, in order.
  std::vector<nlohmann::json> Answers() const;

 private:
  std::vector<nlohmann::json> Records(const char* key) const;

  ScratchDir dir_;
  std::unique_ptr<BackgroundProcess> process_;
  std::string origin_;
};

// The directory holding the fake browser "xdg-open", to put in front of PATH.
std::string FakeBrowserDir();

}  // namespace orvo::testing_support
