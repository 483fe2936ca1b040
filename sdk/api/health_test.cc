// The health check over a real loopback gRPC connection.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/health.grpc.pb.h"

namespace orvo::api {
namespace {

using corvana::stellarch::common::HealthService;
using corvana::stellarch::common::HealthServiceCheckRequest;
using corvana::stellarch::common::HealthServiceCheckResponse;

// A server whose Check sets nothing, so the response's status stays the proto3 default empty
// string.
class EmptyHealth final : public HealthService::Service {
 public:
  grpc::Status Check(grpc::ServerContext*, const HealthServiceCheckRequest*,
                     HealthServiceCheckResponse*) override {
    return grpc::Status::OK;
  }
};

// Opens a new channel on each call, so the call after shutdown must connect afresh. The 30-second
// deadline caps how long a call can block.
grpc::Status Check(const std::string& address, HealthServiceCheckResponse& response) {
  auto stub =
      HealthService::NewStub(grpc::CreateChannel(address, grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  return stub->Check(&context, HealthServiceCheckRequest(), &response);
}

TEST(HealthTest, EmptyStatusIsSuccessAndADownServerIsTheCallsError) {
  EmptyHealth service;
  int port = 0;
  grpc::ServerBuilder builder;
  // Port 0 lets the system choose a free port, and BuildAndStart writes the chosen one into
  // `port`.
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterService(&service);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  ASSERT_NE(server, nullptr);
  const std::string address = "127.0.0.1:" + std::to_string(port);

  HealthServiceCheckResponse response;
  grpc::Status status = Check(address, response);
  EXPECT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.status(), "");

  // Wait returns once shutdown completes, so the next call finds nothing listening and gRPC
  // reports UNAVAILABLE.
  server->Shutdown();
  server->Wait();
  status = Check(address, response);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
}

}  // namespace
}  // namespace orvo::api
