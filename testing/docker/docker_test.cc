// The fixture's daemon and stand-in images as the container tests rely on them.
#include "testing/docker/docker.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/process/files.h"

namespace orvo::testing_support::docker {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A listener on `address` that greets its first caller with one line.
class Greeter {
 public:
  explicit Greeter(const std::string& address) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    socklen_t length = sizeof at;
    if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
      throw std::runtime_error("cannot listen on " + address);
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      const int peer = accept(fd_, nullptr, nullptr);
      if (peer < 0) return;
      const std::string line = "hello from the host\n";
      (void)!write(peer, line.data(), line.size());
      close(peer);
    });
  }
  ~Greeter() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
  std::thread thread_;
};

TEST(Dockerd, TheShellImageReportsItsArgumentsEnvironmentAndOptionFile) {
  const std::string image = "orvo-standin-report:test";
  TagImage(kMySQLImage, image);
  const Result run = Docker({"run", "--rm", "-e", "GREETING=hi there", "--entrypoint", "mysql",
                             image, "--defaults-extra-file=/etc/hostname", "-h", "x y"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out,
              AllOf(HasSubstr("program: mysql\n"),
                    HasSubstr("arg: --defaults-extra-file=/etc/hostname\narg: -h\n"
                              "arg: x y\n"),
                    HasSubstr("env: GREETING=hi there\n"),
                    HasSubstr("option-file: /etc/hostname mode 644\n"), HasSubstr("ready\nbye\n")));
  EXPECT_THAT(ListContainers(image), ::testing::IsEmpty());
}

TEST(Dockerd, AnOptionFileCopiedInBeforeTheStartIsShownWithItsMode) {
  ScratchDir dir;
  const auto file = dir / "client.cnf";
  WriteFile(file, "[client]\npassword=\"se cret\"\n");
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string id = FirstLine(DockerOrThrow(
      {"create", "--entrypoint", "mysql", kMySQLImage, "--defaults-extra-file=/tmp/client.cnf"}));
  DockerOrThrow({"cp", file.string(), id + ":/tmp/client.cnf"});
  const Result run = Docker({"start", "-a", id});
  DockerOrThrow({"rm", id});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("option-file: /tmp/client.cnf mode 600\n"
                                 "option-file-line: [client]\n"
                                 "option-file-line: password=\"se cret\"\n"));
}

TEST(Dockerd, TheEchoShellAnswersLineByLine) {
  const Result run =
      Docker({"run", "--rm", "-i", "--entrypoint", "redis-cli", kRedisImage, "-p", "6379"},
             "first\nsize\nexit\nnot read\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out,
              AllOf(HasSubstr("program: redis-cli\narg: -p\narg: 6379\n"),
                    HasSubstr("ready\necho: first\nsize: \nbye\n"), Not(HasSubstr("not read"))));
}

TEST(Dockerd, AContainerReachesTheHostThroughTheHostAlias) {
  Greeter greeter(HostGatewayAddress());
  const Result run =
      Docker({"run", "--rm", "--add-host", "host.docker.internal:host-gateway", "--entrypoint",
              "nc", kShellImage, "host.docker.internal", std::to_string(greeter.port())});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "hello from the host\n");
}

TEST(Dockerd, ListsTheContainersOfOneImage) {
  const std::string image = "orvo-standin-list:test";
  TagImage(kShellImage, image);
  DockerOrThrow({"create", "--name", "orvo-listed", image});
  DockerOrThrow({"create", "--name", "orvo-not-listed", kShellImage});
  const std::vector<std::string> listed = ListContainers(image);
  const std::vector<std::string> all = ListContainers();
  DockerOrThrow({"rm", "orvo-listed", "orvo-not-listed"});
  EXPECT_THAT(listed, ::testing::ElementsAre("orvo-listed"));
  EXPECT_THAT(all, ::testing::IsSupersetOf({"orvo-listed", "orvo-not-listed"}));
}

TEST(Dockerd, TheStandinsEndByThemselves) {
  struct Case {
    std::string image;
    std::string status;  // of a container whose input stays open
  };
  for (const Case& c : {Case{kShellImage, "124"}, Case{WebImage(), "0"}}) {
    const std::string id =
        FirstLine(DockerOrThrow({"run", "-d", "-i", "-e", "STANDIN_LIFETIME=1", c.image}));
    const std::string status = FirstLine(DockerOrThrow({"wait", id}));
    DockerOrThrow({"rm", id});
    EXPECT_EQ(status, c.status) << c.image;
  }
}

TEST(Dockerd, TheWebImageAnswersOnItsPortWithItsEnvironment) {
  const std::string container = FirstLine(DockerOrThrow(
      {"run", "-d", "--rm", "-e", "ADMINER_DESIGN=nette", "-p", "127.0.0.1::8080", WebImage()}));
  const std::string address = FirstLine(DockerOrThrow({"port", container, "8080/tcp"}));
  // The server starts a moment after the container; curl retries until it answers.
  const Result page = RunProgram({"curl", "-sf", "--retry", "30", "--retry-connrefused",
                                  "--retry-delay", "1", "http://" + address + "/"});
  DockerOrThrow({"kill", container});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out, "standin web interface\nADMINER_DESIGN=nette\n");
}

}  // namespace
}  // namespace orvo::testing_support::docker
