// The echo shell attached to a real terminal, as the attach tests of the shell commands drive
// it: typing, the terminal's size and its change, Ctrl+C, and the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/docker/docker.h"
#include "testing/termdemo/tmux.h"

namespace orvo::testing_support::docker {
namespace {

TEST(EchoShellInTmux, TypingTheSizeItsChangeAndCtrlC) {
  const std::string image = "orvo-standin-tmux:test";
  TagImage(kRedisImage, image);
  orvo::testing::Tmux tmux("DOCKER_HOST=" + orvo::testing::ShellQuote(DockerHost()) +
                               " /usr/bin/docker run -it --rm --entrypoint redis-cli " + image +
                               " -p 6379; echo exited; sleep 120",
                           80, 24);
  ASSERT_TRUE(tmux.WaitFor("ready")) << tmux.Capture();
  tmux.SendText("hello\n");
  EXPECT_TRUE(tmux.WaitFor("echo: hello")) << tmux.Capture();
  // The docker CLI sets the size with a resize after the start, which may come after the first
  // question: ask until the answer has it.
  for (int i = 0; i < 50 && tmux.Capture().find("size: 24 80") == std::string::npos; ++i) {
    tmux.SendText("size\n");
    usleep(100000);
  }
  EXPECT_THAT(tmux.Capture(), ::testing::HasSubstr("size: 24 80"));
  tmux.Resize(90, 20);
  EXPECT_TRUE(tmux.WaitFor("resized: 20 90")) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  EXPECT_TRUE(tmux.WaitFor("interrupt")) << tmux.Capture();
  tmux.SendText("still here\n");
  EXPECT_TRUE(tmux.WaitFor("echo: still here")) << tmux.Capture();
  tmux.SendText("exit\n");
  ASSERT_TRUE(tmux.WaitFor("exited")) << tmux.Capture();
  EXPECT_THAT(tmux.Capture(), ::testing::HasSubstr("bye"));
  EXPECT_THAT(ListContainers(image), ::testing::IsEmpty());
}

}  // namespace
}  // namespace orvo::testing_support::docker
