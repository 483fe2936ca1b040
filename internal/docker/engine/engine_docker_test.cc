// The client against the tests' own Docker daemon: the stand-in images, a container's whole
// life, and pulls from a local registry with the engine's own progress stream.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/engine_client.h"
#include "testing/docker/docker.h"
#include "testing/docker/registry.h"

namespace orvo::docker::engine {
namespace {

namespace fixture = testing_support::docker;
using ::testing::Contains;
using ::testing::HasSubstr;

// Parsed with tls false, so a TCP address defaults to 2375; NewClient does not contact the engine.
std::unique_ptr<Client> FixtureClient() {
  return NewClient(ParseDockerHost(fixture::DockerHost(), false));
}

// An image name of this test process's own, so its containers can be told from others'.
std::string OwnTag(const std::string& what) {
  // The pid keeps parallel test processes from sharing an image name, which NoContainerLeft relies
  // on to see only this process's containers.
  std::string tag = "orvo-engine-test:" + what + "-" + std::to_string(getpid());
  fixture::TagImage(fixture::kShellImage, tag);
  return tag;
}

// Reads the attached output until it holds `wanted` or ends; without a terminal the engine
// frames it (a stream byte, three zero bytes, a big-endian length), which `framed` strips.
class Output {
 public:
  Output(Connection& connection, bool framed) : connection_(connection), framed_(framed) {}

  // False when the output ends before `wanted` appears; text() then holds all that was read, which
  // the tests print on failure.
  bool ReadUntil(const std::string& wanted) {
    while (text_.find(wanted) == std::string::npos) {
      if (!ReadMore()) return false;
    }
    return true;
  }
  void ReadToEnd() {
    while (ReadMore()) {
    }
  }
  const std::string& text() const { return text_; }

 private:
  // False at the end of the output.
  bool ReadMore() {
    char piece[4096];
    // A read of 0 marks the end. Bytes go to raw_ first, so a frame split across reads is
    // completed by a later one.
    size_t n = connection_.Read(piece, sizeof piece);
    raw_.append(piece, n);
    Unframe();
    return n > 0;
  }
  void Unframe() {
    if (!framed_) {
      text_ += raw_;
      raw_.clear();
      return;
    }
    // Each frame is an 8-byte header followed by its payload, and bytes 4 to 7 give the length
    // big-endian: 00 00 01 02 is 258. A frame not yet whole stays in raw_. The stream byte is
    // dropped, so stdout and stderr mix in text_.
    while (raw_.size() >= 8) {
      size_t size = 0;
      for (int i = 4; i < 8; ++i) size = size << 8 | static_cast<unsigned char>(raw_[i]);
      if (raw_.size() < 8 + size) return;
      text_ += raw_.substr(8, size);
      raw_.erase(0, 8 + size);
    }
  }

  Connection& connection_;
  bool framed_;
  std::string raw_;
  std::string text_;
};

// Waits until the daemon holds no container of `image` (auto-removal follows the end shortly).
bool NoContainerLeft(const std::string& image) {
  // Up to 200 polls 100 ms apart, about 20 seconds, before giving up.
  for (int i = 0; i < 200; ++i) {
    if (fixture::ListContainers(image).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The arguments, environment and host-gateway entry are checked in the output of the file-input
// test; auto_remove lets NoContainerLeft see the container go once it ends.
ContainerConfig ShellConfig(const std::string& image, bool tty) {
  ContainerConfig config;
  config.image = image;
  config.cmd =
      std::vector<std::string>{"--defaults-extra-file=/tmp/orvo.cnf", "-h", "host.docker.internal"};
  config.env = {"ORVO_ENGINE_TEST=1"};
  config.tty = tty;
  config.open_stdin = true;
  config.extra_hosts = {"host.docker.internal:host-gateway"};
  config.auto_remove = true;
  if (tty) config.console_size = ConsoleSize{24, 80};
  return config;
}

TEST(RealEngine, ImageExistsForTheStandinsOnly) {
  auto client = FixtureClient();
  EXPECT_TRUE(client->ImageExists(fixture::kShellImage));
  EXPECT_TRUE(client->ImageExists(fixture::kRedisImage));
  EXPECT_FALSE(client->ImageExists("orvo-engine-test/never-made:1"));
}

TEST(RealEngine, AContainerGetsItsFileInputAndEndsAtTheEndOfInput) {
  auto client = FixtureClient();
  std::string image = OwnTag("plain");
  std::string id = client->ContainerCreate(ShellConfig(image, false));
  // Copied before the start, with mode 0600 and a password holding a space and an escaped quote,
  // so the output shows the permission bits and that the bytes arrive unchanged.
  client->CopyToContainer(id, "/tmp",
                          SingleFileTar("orvo.cnf", "[client]\npassword=\"s3 cr\\\"et\"\n", 0600));
  // Attaching before starting makes sure none of the first output is missed; without a terminal
  // the output is framed.
  auto connection = client->ContainerAttach(id, true);
  client->ContainerStart(id);
  Output output(*connection, true);
  ASSERT_TRUE(output.ReadUntil("ready\n")) << output.text();
  const std::string typed = "hello engine\n";
  connection->Write(typed.data(), typed.size());
  // Closing the write side ends the container's input, after which the test expects the container
  // to end, so ReadToEnd returns.
  connection->CloseWrite();
  output.ReadToEnd();
  for (const std::string line :
       {"program: standin", "arg: --defaults-extra-file=/tmp/orvo.cnf", "arg: -h",
        "arg: host.docker.internal", "env: ORVO_ENGINE_TEST=1",
        "option-file: /tmp/orvo.cnf mode 600", "option-file-line: [client]",
        "option-file-line: password=\"s3 cr\\\"et\"", "echo: hello engine", "bye"}) {
    EXPECT_THAT(output.text(), HasSubstr(line + "\n"));
  }
  EXPECT_TRUE(NoContainerLeft(image));
}

TEST(RealEngine, ATerminalContainerSeesItsSizeChangeAndEndsWhenKilled) {
  auto client = FixtureClient();
  std::string image = OwnTag("tty");
  std::string id = client->ContainerCreate(ShellConfig(image, true));
  auto connection = client->ContainerAttach(id, true);
  client->ContainerStart(id);
  // With a terminal the engine sends raw bytes, so nothing is unframed.
  Output output(*connection, false);
  ASSERT_TRUE(output.ReadUntil("ready")) << output.text();
  // The container's report of the new size is awaited first, then the size is asked for directly
  // by writing "size".
  client->ContainerResize(id, 40, 120);
  ASSERT_TRUE(output.ReadUntil("resized: 40 120")) << output.text();
  connection->Write("size\n", 5);
  ASSERT_TRUE(output.ReadUntil("size: 40 120")) << output.text();
  client->ContainerKill(id, "KILL");
  output.ReadToEnd();
  EXPECT_TRUE(NoContainerLeft(image));
  // The container is gone after auto-removal, so a second kill must throw.
  EXPECT_THROW(client->ContainerKill(id, "KILL"), Error);
}

TEST(RealEngine, ACallOnAMissingContainerIsNotFound) {
  auto client = FixtureClient();
  EXPECT_THROW(client->ContainerStart("orvo-engine-test-never-made"), NotFoundError);
  EXPECT_THROW(client->ContainerAttach("orvo-engine-test-never-made", true), NotFoundError);
}

// The pull stream's messages, one JSON object after another.
std::vector<nlohmann::json> PullMessages(Client& client, const std::string& reference) {
  // The whole stream is read into memory first and then split on newlines; blank lines are
  // skipped, and every other line must be one JSON object or parse throws.
  auto stream = client.ImagePull(reference);
  std::string all;
  char piece[1000];
  while (size_t n = stream->Read(piece, sizeof piece)) all.append(piece, n);
  std::vector<nlohmann::json> messages;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of("\r\n ") != std::string::npos) {
      messages.push_back(nlohmann::json::parse(line));
    }
  }
  return messages;
}

std::vector<std::string> Statuses(const std::vector<nlohmann::json>& messages) {
  std::vector<std::string> statuses;
  // A message without "status" adds an empty string.
  for (const auto& message : messages) statuses.push_back(message.value("status", ""));
  return statuses;
}

TEST(RealEngine, PullsFromALocalRegistryWithTheProgressStream) {
  fixture::LocalRegistry registry;
  std::string reference = registry.Push("engine/shell", "1");
  auto client = FixtureClient();
  // Absent beforehand, so its presence afterwards shows that the pull made it.
  EXPECT_FALSE(client->ImageExists(reference));
  auto messages = PullMessages(*client, reference);
  EXPECT_THAT(Statuses(messages), Contains("Pull complete"));
  EXPECT_THAT(Statuses(messages), Contains("Status: Downloaded newer image for " + reference));
  EXPECT_TRUE(client->ImageExists(reference));
}

TEST(RealEngine, APullThatFailsReportsTheEnginesMessage) {
  fixture::LocalRegistry registry;
  auto client = FixtureClient();
  try {
    // A tag that was never pushed must make the pull throw an Error carrying the registry's
    // "manifest unknown".
    PullMessages(*client, registry.Reference("engine/shell", "never-pushed"));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("manifest unknown"));
  }
  // Failing mid-pull, the engine answers 200 and says so inside the stream.
  std::string reference = registry.Push("engine/shell", "2");
  registry.DropLayers();
  auto messages = PullMessages(*client, reference);
  ASSERT_FALSE(messages.empty());
  // The failure shows only as the last message's "errorDetail"; PullMessages returns normally
  // here, and the image must not exist afterwards.
  EXPECT_TRUE(messages.back().contains("errorDetail")) << messages.back().dump();
  EXPECT_FALSE(client->ImageExists(reference));
}

}  // namespace
}  // namespace orvo::docker::engine
