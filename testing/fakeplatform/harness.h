// Test support: the fake platform in this process with fresh certificates and a scratch
// directory, and client channels that trust it.
#pragma once

#include <grpcpp/channel.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/certs/certs.h"
#include "testing/fakeplatform/server.h"

namespace orvo::fakeplatform {

class Harness {
 public:
  static constexpr std::string_view kToken = "test-token";

  // Starts the fake with the scenario given as JSON text. Throws orvo::Error.
  explicit Harness(std::string_view scenario_json);
  ~Harness();

  int port() const { return server_->port(); }
  const certs::TestCertificates& certificates() const { return certificates_; }
  const std::filesystem::path& directory() const { return directory_; }

  // A TLS channel to the fake that trusts its authority and sends `token` as bearer token on
  // every call (none when absent).
  std::shared_ptr<::grpc::Channel> Channel(
      std::optional<std::string> token = std::string(kToken)) const;

  // The calls recorded so far, in order.
  std::vector<nlohmann::json> Calls() const;

 private:
  void RemoveDirectory();

  std::filesystem::path directory_;
  certs::TestCertificates certificates_;
  std::unique_ptr<Server> server_;
};

// A fresh directory below the system's temporary directory. Throws orvo::Error.
std::filesystem::path MakeScratchDirectory();

// A TLS channel to 127.0.0.1:`port` trusting `ca_pem`, with `token` as bearer token if given.
std::shared_ptr<::grpc::Channel> TlsChannel(int port, const std::string& ca_pem,
                                            const std::optional<std::string>& token);

// One unary call on `path` with the request's wire bytes, made without generated code.
struct RawReply {
  ::grpc::Status status;
  std::string response;  // wire bytes
};
RawReply RawUnaryCall(const std::shared_ptr<::grpc::Channel>& channel, const std::string& path,
                      const std::string& request);

// `text` without its terminal style sequences (ESC [ ... m), as log records read in tests.
std::string PlainText(std::string_view text);

// The records of a call log file, in order.
std::vector<nlohmann::json> ReadCallLog(const std::filesystem::path& path);

}  // namespace orvo::fakeplatform
