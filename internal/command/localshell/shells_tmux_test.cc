// redis-cli attached to a real terminal: typing into the container, the window's size and its
// change reaching it, Ctrl+C as a key, the detach sequence, then Ctrl+C ending the tool with the
// terminal put back and no container left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "testing/docker/docker.h"
#include "testing/e2e/scenario_builder.h"
#include "testing/redis/redis_server.h"
#include "testing/termdemo/tmux.h"
#include "testing/tunnel/tunnel_test.h"

namespace orvo::command::localshell {
namespace {

using ::testing::HasSubstr;
using testing_support::Env;
namespace docker = testing_support::docker;

// The shell line that runs orvo with `args` and exactly `env`, then says how it ended and
// whether the terminal is back in line mode.
std::string ShellLine(const std::vector<std::string>& args, const Env& env) {
  std::string line = "env -i";
  for (const auto& [name, value] : env) {
    if (value) line += " " + orvo::testing::ShellQuote(name + "=" + *value);
  }
  line += " " + orvo::testing::ShellQuote(ORVO_BINARY);
  for (const auto& arg : args) line += " " + orvo::testing::ShellQuote(arg);
  return line +
         "; echo \"exit status $?\"; stty -a | tr ' ;' '\\n\\n' | grep -x -- '-\\?icanon'; "
         "sleep 120";
}

class LocalShellTmuxTest : public testing_support::TunnelTest {
 protected:
  // Starts `cache redis-cli` in a terminal, against a real redis-server behind the tunnel, with
  // an image tag of the test's own.
  std::unique_ptr<orvo::testing::Tmux> StartRedisCli() {
    redis_ = std::make_unique<testing_support::RedisServer>();
    docker::TagImage(docker::kRedisImage, image_);
    const std::string c1 = R"({"response": {"cache": {"id": "c1", "primaryEndpoint": "c.rw"}}})";
    Env env = StartFakes(
        {"-dest=127.0.0.1:" + redis_->port()},
        {{testing_support::OutpostMethod("CacheService/Get"), nlohmann::json::parse(c1)}});
    env.merge(docker::DockerEnv());
    env["ORVO_REDIS-SHELL-IMAGE"] = image_;
    env["HOME"] = home().path().string();
    env["PATH"] = "/usr/bin:/bin";
    return std::make_unique<orvo::testing::Tmux>(
        ShellLine({"cache", "redis-cli", "--cache-id", "c1"}, env), 80, 24);
  }

  const std::string image_ = "orvo-shells-tmux/redis-cli:" + std::to_string(getpid());

 private:
  std::unique_ptr<testing_support::RedisServer> redis_;
};

TEST_F(LocalShellTmuxTest, RedisCliInATerminal) {
  auto pane = StartRedisCli();
  auto& tmux = *pane;
  ASSERT_TRUE(tmux.WaitFor("ready")) << tmux.Capture();
  EXPECT_THAT(tmux.Capture(), HasSubstr("arg: host.docker.internal"));
  tmux.SendText("hello\n");
  EXPECT_TRUE(tmux.WaitFor("echo: hello")) << tmux.Capture();
  tmux.SendText("size\n");
  EXPECT_TRUE(tmux.WaitFor("size: 24 80")) << tmux.Capture();
  tmux.Resize(90, 20);
  EXPECT_TRUE(tmux.WaitFor("resized: 20 90")) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  EXPECT_TRUE(tmux.WaitFor("interrupt")) << tmux.Capture();
  tmux.SendKeys({"C-p", "C-q"});
  EXPECT_TRUE(tmux.WaitFor("read escape sequence")) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(tmux.WaitFor("exit status 0")) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitFor("\nicanon")) << tmux.Capture();
  EXPECT_TRUE(docker::ListContainers(image_).empty());
  EXPECT_EQ(Flags(), std::vector<uint32_t>{2});
}

TEST_F(LocalShellTmuxTest, LeavingTheShellWaitsForCtrlC) {
  auto pane = StartRedisCli();
  auto& tmux = *pane;
  ASSERT_TRUE(tmux.WaitFor("ready")) << tmux.Capture();
  tmux.SendText("exit\n");
  ASSERT_TRUE(tmux.WaitFor("bye")) << tmux.Capture();
  // Gone by itself: the kill at Ctrl+C then finds nothing.
  while (!docker::ListContainers(image_).empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_THAT(tmux.Capture(), ::testing::Not(HasSubstr("exit status")));
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(tmux.WaitFor("exit status 0")) << tmux.Capture();
  EXPECT_THAT(tmux.Capture(), HasSubstr("Error stopping container: "));
  EXPECT_TRUE(tmux.WaitFor("\nicanon")) << tmux.Capture();
}

}  // namespace
}  // namespace orvo::command::localshell
