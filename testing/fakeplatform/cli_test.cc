// The fakeplatform program as scripts start it, serving the tool's real schemas.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "sdk/api/common/health.grpc.pb.h"
#include "testing/fakeplatform/harness.h"
#include "testing/process/background.h"

namespace orvo::fakeplatform {
namespace {

namespace common = corvana::stellarch::common;

using testing_support::BackgroundProcess;

// The program's command line with `args`.
std::vector<std::string> Program(const std::vector<std::string>& args) {
  // FAKEPLATFORM_BINARY is the built program's path, given at compile time.
  std::vector<std::string> argv = {FAKEPLATFORM_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Returns the full path so it can go straight into a flag.
  std::string Write(const std::string& name, const std::string& text) {
    testing_support::WriteFile(directory_ / name, text);
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  // A new channel per call, so a rejected token does not depend on earlier calls.
  static ::grpc::Status Check(int port, const std::string& ca_pem, const std::string& token,
                              common::HealthServiceCheckResponse* response) {
    auto stub = common::HealthService::NewStub(TlsChannel(port, ca_pem, token));
    ::grpc::ClientContext context;
    return stub->Check(&context, common::HealthServiceCheckRequest(), response);
  }

  // One scratch directory per test holds its scenarios, logs and certificates.
  testing_support::ScratchDir directory_;
};

constexpr const char* kScenario = R"({
  "bearer_token": "cli-token",
  "methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"status": "SERVING"}}}
})";

TEST_F(ProgramTest, MakesItsOwnCertificateAndServesUntilTerminated) {
  // Port 0 makes the program choose a port and print it as its first line. --ca-out names where it
  // writes the authority it made.
  BackgroundProcess program(Program({"--scenario", Write("scenario.json", kScenario), "--port", "0",
                                     "--log", Path("calls.jsonl"), "--ca-out", Path("ca.pem")}));
  std::string line = program.ReadLine().value_or("");
  ASSERT_FALSE(line.empty()) << program.Stderr();
  int port = std::stoi(line);
  ASSERT_GT(port, 0);
  // Read only after the port line appears, so the test relies on the file being written by then.
  std::string ca_pem = testing_support::ReadFile(Path("ca.pem"));

  common::HealthServiceCheckResponse response;
  ::grpc::Status status = Check(port, ca_pem, "cli-token", &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.status(), "SERVING");
  // The rejected call is logged too, as the second record.
  EXPECT_EQ(Check(port, ca_pem, "other-token", &response).error_code(), ::grpc::UNAUTHENTICATED);

  std::vector<nlohmann::json> calls = testing_support::ReadJsonLines(Path("calls.jsonl"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], "/corvana.stellarch.common.HealthService/Check");
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer cli-token");
  EXPECT_EQ(calls[1]["code"], "UNAUTHENTICATED");
  // Masked to the permission bits, which must be exactly owner read and write (0600).
  EXPECT_EQ(
      std::filesystem::status(Path("calls.jsonl")).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A clean exit status of 0 after Stop.
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(ProgramTest, ServesWithGivenCertificateFiles) {
  // The client trusts this test-made authority, which signed the given server certificate.
  certs::TestCertificates certificates = certs::MakeTestCertificates();
  BackgroundProcess program(
      Program({"--scenario", Write("scenario.json", kScenario), "--port", "0", "--log",
               Path("calls.jsonl"), "--cert", Write("server.pem", certificates.cert_pem), "--key",
               Write("server-key.pem", certificates.key_pem)}));
  std::string line = program.ReadLine().value_or("");
  ASSERT_FALSE(line.empty()) << program.Stderr();
  common::HealthServiceCheckResponse response;
  EXPECT_TRUE(Check(std::stoi(line), certificates.ca_pem, "cli-token", &response).ok());
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(ProgramTest, FailsOnAFaultyScenarioWithoutListening) {
  struct Case {
    std::string scenario;
    std::string error;
  };
  // A misspelled method name, and a response field that the response type lacks.
  const Case cases[] = {
      {R"({"methods": {"/corvana.stellarch.common.HealthService/Chek": {}}})",
       "unknown method /corvana.stellarch.common.HealthService/Chek"},
      {R"({"methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"state": "x"}}}})",
       "invalid corvana.stellarch.common.HealthServiceCheckResponse"},
  };
  for (const Case& c : cases) {
    BackgroundProcess program(Program({"--scenario", Write("bad.json", c.scenario), "--port", "0",
                                       "--log", Path("calls.jsonl")}));
    // nullopt because the program exits without ever printing a port line.
    EXPECT_EQ(program.ReadLine(), std::nullopt);
    // Each faulty scenario must end with exit status 1.
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_NE(program.Stderr().find(c.error), std::string::npos) << c.scenario;
  }
}

}  // namespace
}  // namespace orvo::fakeplatform
