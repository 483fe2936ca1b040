// The window-size task against a pseudo-terminal whose size the test changes, the signal raised
// as the system raises it for a foreground program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "internal/docker/stream/stream.h"
#include "internal/ui/term/probe.h"
#include "testing/pty/test_pty.h"
#include "testing/streamdemo/attach_fakes.h"

namespace orvo::docker::stream {
namespace {

using testing_support::RecordingClient;
using testing_support::TestPty;
using Resize = RecordingClient::Resize;

// The process's standard output taken for a terminal with the pty's size.
ui::term::Probe OutputOnPty(const TestPty& pty) {
  ui::term::Probe probe;
  probe.is_terminal = [](int fd) { return fd == STDOUT_FILENO; };
  probe.size = [fd = pty.terminal()](int) { return ui::term::Probe::Real().size(fd); };
  return probe;
}

void ResizeWindow(const TestPty& pty, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(ioctl(pty.terminal(), TIOCSWINSZ, &size), 0);
  kill(getpid(), SIGWINCH);
}

// Waits (a generous while) until `client` saw `count` resizes.
std::vector<Resize> AwaitResizes(const RecordingClient& client, size_t count) {
  for (int i = 0; i < 2000 && client.resizes().size() < count; ++i) usleep(5000);
  return client.resizes();
}

TEST(MonitorTtySizeTest, FollowsTheWindow) {
  TestPty pty(80, 24);
  ui::term::ScopedProbe probe(OutputOnPty(pty));
  auto client = std::make_shared<RecordingClient>();
  std::stop_source stop;
  MonitorTtySize(stop.get_token(), client, "c1", NewOut(std::cout));
  EXPECT_TRUE(client->resizes().empty());  // none at the start
  ResizeWindow(pty, 30, 100);
  EXPECT_THAT(AwaitResizes(*client, 1), testing::ElementsAre(Resize{"c1", 30, 100}));
  ResizeWindow(pty, 40, 120);
  EXPECT_THAT(AwaitResizes(*client, 2),
              testing::ElementsAre(Resize{"c1", 30, 100}, Resize{"c1", 40, 120}));
  stop.request_stop();
  // Another subscriber sees the next change, so the stopped task had its chance at it too.
  auto other = std::make_shared<RecordingClient>();
  std::stop_source other_stop;
  MonitorTtySize(other_stop.get_token(), other, "c2", NewOut(std::cout));
  ResizeWindow(pty, 50, 130);
  EXPECT_THAT(AwaitResizes(*other, 1), testing::ElementsAre(Resize{"c2", 50, 130}));
  other_stop.request_stop();
  EXPECT_EQ(client->resizes().size(), 2u);
}

TEST(MonitorTtySizeTest, OutputThatIsNoTerminalGivesZeroSize) {
  auto client = std::make_shared<RecordingClient>();
  std::ostringstream text;
  std::stop_source stop;
  MonitorTtySize(stop.get_token(), client, "c1", NewOut(text));
  kill(getpid(), SIGWINCH);
  EXPECT_THAT(AwaitResizes(*client, 1), testing::ElementsAre(Resize{"c1", 0, 0}));
  stop.request_stop();
}

TEST(MonitorTtySizeTest, FailedResizeIsPrintedAndTheTaskGoesOn) {
  TestPty pty;
  ui::term::ScopedProbe probe(OutputOnPty(pty));
  auto client = std::make_shared<RecordingClient>("no such container: c1");
  std::ostringstream text;
  std::stop_source stop;
  MonitorTtySize(stop.get_token(), client, "c1", NewOut(text));
  ResizeWindow(pty, 30, 100);
  AwaitResizes(*client, 1);
  ResizeWindow(pty, 31, 101);
  // The second resize comes after the first failure's line.
  EXPECT_EQ(AwaitResizes(*client, 2).size(), 2u);
  stop.request_stop();
  EXPECT_THAT(text.str(), testing::StartsWith("Error resizing terminal: no such container: c1\n"));
}

}  // namespace
}  // namespace orvo::docker::stream
