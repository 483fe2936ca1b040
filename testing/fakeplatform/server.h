// The fake platform: one gRPC server over TLS on 127.0.0.1 that serves every method of every
// service linked into the process from a scenario, and records each call.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testing/fakeplatform/scenario.h"

namespace grpc {
class Server;
}  // namespace grpc

namespace orvo::fakeplatform {

struct ServerOptions {
  int port = 0;  // 0 picks a free one
  std::string cert_pem;
  std::string key_pem;
  std::filesystem::path log_path;  // the call log, emptied at start
};

class Responder;
class CallLog;
class GenericService;

class Server {
 public:
  // Listening when it returns; throws orvo::Error when the port cannot be bound or the TLS
  // material is refused.
  Server(Scenario scenario, const ServerOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  // Stops taking calls and ends the ones in flight. Called by the destructor too.
  void Shutdown();

 private:
  std::unique_ptr<CallLog> log_;
  std::unique_ptr<Responder> responder_;
  std::unique_ptr<GenericService> service_;
  std::unique_ptr<::grpc::Server> server_;
  int port_ = 0;
};

}  // namespace orvo::fakeplatform
