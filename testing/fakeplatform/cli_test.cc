// The fakeplatform program as scripts start it, serving the tool's real schemas.
#include <fcntl.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "sdk/api/common/health.grpc.pb.h"
#include "testing/fakeplatform/harness.h"

extern char** environ;

namespace orvo::fakeplatform {
namespace {

namespace common = corvana::stellarch::common;

// The program running with its standard output and error on pipes.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(FAKEPLATFORM_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, FAKEPLATFORM_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn " FAKEPLATFORM_BINARY);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    if (pid_ > 0) Stop();
    close(out_);
    close(err_);
  }

  // The first line of standard output; empty when the program ended without one.
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  std::string ReadError() {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
  // Sends SIGTERM and gives the exit status.
  int Stop() {
    kill(pid_, SIGTERM);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : directory_(MakeScratchDirectory()) {}
  ~ProgramTest() override { std::filesystem::remove_all(directory_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::path path = directory_ / name;
    std::ofstream(path) << text;
    return path.string();
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  static ::grpc::Status Check(int port, const std::string& ca_pem, const std::string& token,
                              common::HealthServiceCheckResponse* response) {
    auto stub = common::HealthService::NewStub(TlsChannel(port, ca_pem, token));
    ::grpc::ClientContext context;
    return stub->Check(&context, common::HealthServiceCheckRequest(), response);
  }

  std::filesystem::path directory_;
};

constexpr const char* kScenario = R"({
  "bearer_token": "cli-token",
  "methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"status": "SERVING"}}}
})";

TEST_F(ProgramTest, MakesItsOwnCertificateAndServesUntilTerminated) {
  Program program({"--scenario", Write("scenario.json", kScenario), "--port", "0", "--log",
                   Path("calls.jsonl"), "--ca-out", Path("ca.pem")});
  std::string line = program.ReadLine();
  ASSERT_FALSE(line.empty()) << program.ReadError();
  int port = std::stoi(line);
  ASSERT_GT(port, 0);
  std::ifstream ca_file(Path("ca.pem"));
  std::string ca_pem((std::istreambuf_iterator<char>(ca_file)), std::istreambuf_iterator<char>());

  common::HealthServiceCheckResponse response;
  ::grpc::Status status = Check(port, ca_pem, "cli-token", &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.status(), "SERVING");
  EXPECT_EQ(Check(port, ca_pem, "other-token", &response).error_code(), ::grpc::UNAUTHENTICATED);

  std::vector<nlohmann::json> calls = ReadCallLog(Path("calls.jsonl"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], "/corvana.stellarch.common.HealthService/Check");
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer cli-token");
  EXPECT_EQ(calls[1]["code"], "UNAUTHENTICATED");
  EXPECT_EQ(
      std::filesystem::status(Path("calls.jsonl")).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(ProgramTest, ServesWithGivenCertificateFiles) {
  certs::TestCertificates certificates = certs::MakeTestCertificates();
  Program program({"--scenario", Write("scenario.json", kScenario), "--port", "0", "--log",
                   Path("calls.jsonl"), "--cert", Write("server.pem", certificates.cert_pem),
                   "--key", Write("server-key.pem", certificates.key_pem)});
  std::string line = program.ReadLine();
  ASSERT_FALSE(line.empty()) << program.ReadError();
  common::HealthServiceCheckResponse response;
  EXPECT_TRUE(Check(std::stoi(line), certificates.ca_pem, "cli-token", &response).ok());
  EXPECT_EQ(program.Stop(), 0);
}

TEST_F(ProgramTest, FailsOnAFaultyScenarioWithoutListening) {
  struct Case {
    std::string scenario;
    std::string error;
  };
  const Case cases[] = {
      {R"({"methods": {"/corvana.stellarch.common.HealthService/Chek": {}}})",
       "unknown method /corvana.stellarch.common.HealthService/Chek"},
      {R"({"methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"state": "x"}}}})",
       "invalid corvana.stellarch.common.HealthServiceCheckResponse"},
  };
  for (const Case& c : cases) {
    Program program(
        {"--scenario", Write("bad.json", c.scenario), "--port", "0", "--log", Path("calls.jsonl")});
    EXPECT_EQ(program.ReadLine(), "");
    EXPECT_NE(program.ReadError().find(c.error), std::string::npos) << c.scenario;
    EXPECT_EQ(program.Wait(), 1);
  }
}

}  // namespace
}  // namespace orvo::fakeplatform
