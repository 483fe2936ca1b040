// Runs testing/fakeagent/agent, the loopback session service and agent, for one test: a TLS
// websocket server with a certificate made for the test, relaying to a destination (by default
// an echo server of its own).
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process/background.h"
#include "testing/process/files.h"

namespace orvo::fakeagent {

class FakeAgent {
 public:
  // Starts it with `flags` (see agent/main.go). Throws orvo::Error when it is not built (the Go
  // toolchain and packages are missing) or does not come up.
  explicit FakeAgent(const std::vector<std::string>& flags = {});

  // "wss://127.0.0.1:<port>/v1/data-channel/<session_id>?role=publish_subscribe".
  std::string StreamUrl(const std::string& session_id = "orvo-session") const;
  // The authority that signed its certificate, as PEM and as a file for SSL_CERT_FILE.
  const std::string& ca_pem() const { return ca_pem_; }
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
  pid_t pid() const { return process_->pid(); }
  // Every event so far, oldest first.
  std::vector<nlohmann::json> Events();
  // The events of one kind ("open", "flag", "fault", "stream", ...).
  std::vector<nlohmann::json> Events(const std::string& kind);

 private:
  testing_support::ScratchDir dir_;
  std::string ca_pem_;
  std::unique_ptr<testing_support::BackgroundProcess> process_;
  int port_ = 0;
};

}  // namespace orvo::fakeagent
