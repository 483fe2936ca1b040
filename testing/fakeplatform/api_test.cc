// The tool's real schemas through the fake, with the client-call convention.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "internal/log/log.h"
#include "internal/rpc/call.h"
#include "sdk/api/common/health.grpc.pb.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"
#include "testing/fakeplatform/harness.h"
#include "testing/process/output.h"

namespace orvo::fakeplatform {
namespace {

namespace common = corvana::stellarch::common;
namespace cp = corvana::stellarch::controlplane::v202310;
namespace op = corvana::stellarch::v202307;
using ::testing::HasSubstr;

constexpr const char* kInstanceId = "inst0000000000000000001";

// Full method paths map to a canned response, or to streamed messages followed by a final error.
// RunCommand sends one message and then fails with INTERNAL.
constexpr const char* kScenario = R"({
  "methods": {
    "/corvana.stellarch.common.HealthService/Check": {"response": {"status": "SERVING"}},
    "/corvana.stellarch.controlplane.v202310.InstanceService/Search": {
      "response": {"instances": [{"instanceId": "inst0000000000000000001", "name": "shop-a"},
                                 {"instanceId": "inst0000000000000000002", "name": "shop-b"}],
                   "totalCount": "2"}},
    "/corvana.stellarch.v202307.InstanceService/RunCommand": {
      "stream": [{"output": "Q2xlYXJpbmcgY2FjaGUuLi4K"}],
      "error": {"code": "INTERNAL", "message": "command failed with exit code 1"}}
  }})";

class ApiTest : public ::testing::Test {
 protected:
  // Debug level makes rpc::Call log its call record into records_.
  void SetUp() override { log::Install(log::Level::kDebug, records_); }
  // Restores logging to std::cerr before records_ is destroyed with the fixture.
  void TearDown() override { log::Install(log::Level::kWarn, std::cerr); }

  std::string Records() const { return testing_support::PlainText(records_.str()); }

  // A fresh fake per test, so Calls() holds only that test's calls.
  Harness fake_{kScenario};
  std::ostringstream records_;
};

TEST_F(ApiTest, HealthCheck) {
  auto stub = common::HealthService::NewStub(fake_.Channel());
  ::grpc::ClientContext context;
  auto response = rpc::Call(*stub, &common::HealthService::Stub::Check, context,
                            common::HealthServiceCheckRequest());
  EXPECT_EQ(response.status(), "SERVING");
  EXPECT_THAT(Records(), HasSubstr("gRPC call completed method=HealthService.Check duration="));
  EXPECT_EQ(fake_.Calls().at(0)["method"], "/corvana.stellarch.common.HealthService/Check");
}

TEST_F(ApiTest, ControlPlaneSearch) {
  auto stub = cp::InstanceService::NewStub(fake_.Channel());
  ::grpc::ClientContext context;
  cp::InstanceServiceSearchRequest request;
  request.mutable_search_request()->set_size(100);
  // The count accessor lets rpc::Call report how many results came back; here that is two, seen
  // below as result_count=2.
  auto response = rpc::Call(*stub, &cp::InstanceService::Stub::Search, context, request,
                            &cp::InstanceServiceSearchResponse::instances_size);
  ASSERT_EQ(response.instances_size(), 2);
  EXPECT_EQ(response.instances(1).name(), "shop-b");
  EXPECT_THAT(Records(), HasSubstr("method=InstanceService.Search duration="));
  EXPECT_THAT(Records(), HasSubstr(" result_count=2\n"));
  std::vector<nlohmann::json> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["method"], "/corvana.stellarch.controlplane.v202310.InstanceService/Search");
  // size appears as the string "100", the protocol-buffer JSON form of 64-bit integers.
  EXPECT_EQ(calls[0]["request"], nlohmann::json::parse(R"({"searchRequest": {"size": "100"}})"));
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer test-token");
}

TEST_F(ApiTest, OutpostRunCommandGivesOutputThenTheFailure) {
  auto stub = op::InstanceService::NewStub(fake_.Channel());
  ::grpc::ClientContext context;
  op::InstanceServiceRunCommandRequest request;
  request.set_instance_id(kInstanceId);
  request.add_args("cache:clear");
  std::string output;
  try {
    // The callback runs once per streamed message. The scenario's final error then comes back as a
    // thrown StatusError.
    rpc::Stream(*stub, &op::InstanceService::Stub::RunCommand, context, request,
                [&](const op::InstanceServiceRunCommandResponse& r) { output += r.output(); });
    // Reached only if the stream ended without an error.
    FAIL();
  } catch (const rpc::StatusError& error) {
    EXPECT_STREQ(error.what(), "rpc error: code = Internal desc = command failed with exit code 1");
  }
  // Output that arrived before the failure is kept.
  EXPECT_EQ(output, "Clearing cache...\n");
  EXPECT_THAT(Records(), HasSubstr("method=InstanceService.RunCommand duration="));
}

// Every service of both packages answers every method through the fake, and every method has
// a name for the call record.
TEST_F(ApiTest, EveryMethodOfBothApisIsServed) {
  struct Package {
    std::string name;
    std::vector<std::string> files;
    int services;
    int methods;
  };
  // The expected totals per package: 14 services and 63 methods in one, 12 and 59 in the other.
  const Package packages[] = {
      {"corvana.stellarch.controlplane.v202310",
       {"backup", "cache", "database", "infrastructure", "instance", "mail", "migration",
        "opensearch", "outpost", "rate_limit", "rollout", "snapshot", "version",
        "version_metadata"},
       14,
       63},
      {"corvana.stellarch.v202307",
       {"backup", "cache", "custom_domain", "database", "infrastructure", "instance",
        "instance_data", "instance_domain", "mail", "opensearch", "snapshot", "version"},
       12,
       59},
  };
  // The generated pool knows only the files linked into this test. An unlinked file gives nullptr
  // and stops the test at the assert below.
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  auto channel = fake_.Channel();
  for (const Package& package : packages) {
    std::string directory =
        package.name == "corvana.stellarch.v202307" ? "outpost/v202307/" : "controlplane/v202310/";
    int services = 0, methods = 0;
    for (const std::string& file_name : package.files) {
      const google::protobuf::FileDescriptor* file =
          pool->FindFileByName(directory + file_name + ".proto");
      ASSERT_NE(file, nullptr) << file_name;
      EXPECT_EQ(file->package(), package.name);
      // Counting happens in the loop increments, so methods skipped by `continue` still count
      // toward the totals.
      for (int s = 0; s < file->service_count(); ++s, ++services) {
        const google::protobuf::ServiceDescriptor* service = file->service(s);
        for (int m = 0; m < service->method_count(); ++m, ++methods) {
          const google::protobuf::MethodDescriptor* method = service->method(m);
          // Each method's name derived from its request and response types must match
          // Service.Method.
          EXPECT_EQ(rpc::MethodName(method->input_type(), method->output_type()),
                    service->name() + "." + method->name());
          if (method->server_streaming()) continue;  // RunCommand: its own test above
          std::string path = "/" + service->full_name() + "/" + method->name();
          // An empty body is an empty request message. Most methods have no scenario entry, yet
          // each must still answer OK.
          RawReply reply = RawUnaryCall(channel, path, "");
          EXPECT_TRUE(reply.status.ok()) << path << ": " << reply.status.error_message();
        }
      }
    }
    EXPECT_EQ(services, package.services) << package.name;
    EXPECT_EQ(methods, package.methods) << package.name;
  }
  // Every unary method of both packages was called once: 63 + 59 less the one streaming method
  // gives 121.
  EXPECT_EQ(fake_.Calls().size(), 63u + 59u - 1u);
}

}  // namespace
}  // namespace orvo::fakeplatform
