// Test support: the fake platform in this process with fresh certificates and a scratch
// directory, and client channels that trust it. Tests read its call log and their log records
// with testing/process (ReadJsonLines, PlainText).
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
#include "testing/process/files.h"

namespace orvo::fakeplatform {

class Harness {
 public:
  static constexpr std::string_view kToken = "test-token";

  // Starts the fake with the scenario given as JSON text. Throws orvo::Error.
  explicit Harness(std::string_view scenario_json);

  int port() const { return server_->port(); }
  const certs::TestCertificates& certificates() const { return certificates_; }
  const std::filesystem::path& directory() const { return directory_.path(); }

  // A TLS channel to the fake that trusts its authority and sends `token` as bearer token on
  // every call (none when absent).
  std::shared_ptr<::grpc::Channel> Channel(
      std::optional<std::string> token = std::string(kToken)) const;

  // The calls recorded so far, in order.
  std::vector<nlohmann::json> Calls() const;

 private:
  testing_support::ScratchDir directory_;  // first, so that it goes after the server
  certs::TestCertificates certificates_;
  std::unique_ptr<Server> server_;
};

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

}  // namespace orvo::fakeplatform
