// redis-cli attached to a real terminal: typing into the container, the window's size and its
// change reaching it, Ctrl+C as a key, the detach sequence, then Ctrl+C ending the tool with the
// terminal put back and no container left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/docker/docker.h"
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

class LocalShellTmuxTest : public testing_support::TunnelTest {};

TEST_F(LocalShellTmuxTest, RedisCliInATerminal) {
  testing_support::RedisServer redis;
  const std::string image = "orvo-shells-tmux/redis-cli:" + std::to_string(getpid());
  docker::TagImage(docker::kRedisImage, image);
  const std::string c1 = R"({"response": {"cache": {"id": "c1", "primaryEndpoint": "c.rw"}}})";
  Env env =
      StartFakes({"-dest=127.0.0.1:" + redis.port()},
                 {{"/corvana.stellarch.v202307.CacheService/Get", nlohmann::json::parse(c1)}});
  env.merge(docker::DockerEnv());
  env["ORVO_REDIS-SHELL-IMAGE"] = image;
  env["HOME"] = home().path().string();
  env["PATH"] = "/usr/bin:/bin";
  orvo::testing::Tmux tmux(ShellLine({"cache", "redis-cli", "--cache-id", "c1"}, env), 80, 24);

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
  EXPECT_TRUE(docker::ListContainers(image).empty());
  EXPECT_EQ(Flags(), std::vector<uint32_t>{2});
}

}  // namespace
}  // namespace orvo::command::localshell
