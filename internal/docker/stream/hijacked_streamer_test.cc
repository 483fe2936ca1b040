// Stream sessions against a socket pair whose other end plays the container; the user's terminal
// is a real pseudo-terminal where the case needs one.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <sstream>
#include <thread>

#include "internal/docker/stream/stream.h"
#include "internal/ui/term/probe.h"
#include "internal/unique_fd.h"
#include "internal/write_all.h"
#include "testing/matchers/error_text.h"
#include "testing/pty/test_pty.h"
#include "testing/streamdemo/attach_fakes.h"

namespace orvo::docker::stream {
namespace {

using testing_support::AttachPair;
using testing_support::Frame;
using testing_support::MakeAttachPair;
using testing_support::TestPty;
using testing_support::ThrowsErrorText;

// What the container side received: everything up to the tool's half-close.
std::string ReadToEnd(int fd) {
  std::string all;
  char buffer[256];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<size_t>(n));
  return all;
}

// Exactly `size` bytes from the container side.
std::string ReadExactly(int fd, size_t size) {
  std::string got(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = recv(fd, got.data() + done, size - done, 0);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  got.resize(done);
  return got;
}

// What is waiting on `fd` now, without waiting for more.
std::string Pending(int fd) {
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.append(buffer, n);
  return got;
}

struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw ErrnoError("pipe");
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
  UniqueFd read_end;
  UniqueFd write_end;
};

termios Settings(int fd) {
  termios settings{};
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  return settings;
}

bool Same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

bool Raw(int fd) { return (Settings(fd).c_lflag & ICANON) == 0; }

// Types once the session has put the terminal into raw mode: typed before, the line discipline
// would take ctrl-q for flow control and Ctrl+C for a signal.
void TypeWhenRaw(TestPty& pty, const std::string& text) {
  for (int i = 0; i < 2000 && !Raw(pty.terminal()); ++i) usleep(5000);
  pty.Type(text);
}

// A probe with NORAW set to `noraw` (unset when empty).
ui::term::Probe NorawProbe(std::string noraw) {
  ui::term::Probe probe;
  probe.getenv = [noraw](const std::string& name) -> std::optional<std::string> {
    if (name == "NORAW" && !noraw.empty()) return noraw;
    return std::nullopt;
  };
  return probe;
}

// The usual session: input read from `input_fd` (also the In), output to `output` (also the
// Out), no error stream.
HijackedIOStreamer Streamer(int input_fd, std::ostream& output,
                            std::shared_ptr<engine::Connection> connection, bool tty) {
  return {NewIn(input_fd), NewOut(output), input_fd, &output, nullptr, std::move(connection), tty};
}

TEST(HijackedIOStreamerTest, TerminalModeOnAPty) {
  struct Case {
    std::string name;
    std::string noraw;
    std::string typed;     // what the user types
    std::string received;  // what reaches the container
    bool raw_during;
  };
  const std::vector<Case> cases = {
      {"raw mode: keys pass at once, Ctrl+C too", "", "a\x03", "a\x03", true},
      {"ctrl-p and another key both pass", "", "\x10x", "\x10x", true},
      {"NORAW keeps line mode", "1", "hi\n", "hi\n", false},
  };
  for (const Case& c : cases) {
    ui::term::ScopedProbe probe(NorawProbe(c.noraw));
    TestPty pty;
    const termios before = Settings(pty.terminal());
    AttachPair attach = MakeAttachPair();
    std::ostringstream output;
    HijackedIOStreamer streamer = Streamer(pty.terminal(), output, attach.connection, true);
    ASSERT_TRUE(streamer.in->IsTerminal());
    std::thread container([&] {
      const std::string received = ReadExactly(attach.container.get(), c.received.size());
      EXPECT_EQ(received, c.received) << c.name;
      EXPECT_EQ(Raw(pty.terminal()), c.raw_during) << c.name;
      WriteAll(attach.container.get(), "bye\r\n");
      attach.container.reset();  // the container's output ends
    });
    std::thread user([&] { c.raw_during ? TypeWhenRaw(pty, c.typed) : pty.Type(c.typed); });
    streamer.Stream({});
    container.join();
    user.join();
    EXPECT_EQ(output.str(), "bye\r\n") << c.name;
    EXPECT_TRUE(Same(Settings(pty.terminal()), before)) << c.name;
  }
}

TEST(HijackedIOStreamerTest, TerminalIsRestoredExactlyOnce) {
  TestPty pty;
  AttachPair attach = MakeAttachPair();
  std::ostringstream output;
  HijackedIOStreamer streamer = Streamer(pty.terminal(), output, attach.connection, true);
  std::thread container([&] {
    ReadExactly(attach.container.get(), 1);
    WriteAll(attach.container.get(), "\x10\x11");  // output that looks like the sequence passes
  });
  std::thread user([&] { TypeWhenRaw(pty, "a\x10\x11"); });
  EXPECT_THAT([&] { streamer.Stream({}); }, ThrowsErrorText<DetachError>("read escape sequence"));
  container.join();
  user.join();
  // Whatever the tasks still do after the return (the output ends now), they do not restore
  // the settings again over what the user set since.
  termios changed = Settings(pty.terminal());
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(pty.terminal(), TCSANOW, &changed), 0);
  attach.container.reset();
  for (int i = 0; i < 2000 && !attach.connection->read_ended(); ++i) usleep(5000);
  pty.Type("more");
  EXPECT_TRUE(Same(Settings(pty.terminal()), changed));
}

TEST(HijackedIOStreamerTest, OutputEndsFirst) {
  Pipe input;
  AttachPair attach = MakeAttachPair();
  std::ostringstream output;
  HijackedIOStreamer streamer = Streamer(input.read_end.get(), output, attach.connection, true);
  WriteAll(attach.container.get(), "all done\n");
  attach.container.reset();
  streamer.Stream({});
  EXPECT_EQ(output.str(), "all done\n");
  // The input was no terminal: restoring only closed it, so what comes now is not read.
  WriteAll(input.write_end.get(), "late");
  char buffer[8];
  EXPECT_EQ(read(input.read_end.get(), buffer, sizeof buffer), 4);
}

TEST(HijackedIOStreamerTest, InputEndThenOutputWithoutTerminal) {
  Pipe input;
  AttachPair attach = MakeAttachPair();
  std::ostringstream output;
  std::ostringstream errors;
  HijackedIOStreamer streamer{
      NewIn(input.read_end.get()), NewOut(output), input.read_end.get(), &output, &errors,
      attach.connection,           false};
  std::thread container([&] {
    // Without a terminal the detach sequence is data like any other.
    EXPECT_EQ(ReadToEnd(attach.container.get()), "select 1;\x10\x11\n");
    WriteAll(attach.container.get(), Frame(1, "1\n") + Frame(2, "warning\n") + Frame(1, "2\n"));
    attach.container.reset();
  });
  WriteAll(input.write_end.get(), "select 1;\x10\x11\n");
  input.write_end.reset();
  streamer.Stream({});
  container.join();
  EXPECT_EQ(output.str(), "1\n2\n");
  EXPECT_EQ(errors.str(), "warning\n");
  EXPECT_EQ(attach.connection->write_closes(), 1);
}

TEST(HijackedIOStreamerTest, InputEndWithoutOutputStreamsReturns) {
  Pipe input;
  AttachPair attach = MakeAttachPair();
  HijackedIOStreamer streamer{
      NewIn(input.read_end.get()), nullptr, input.read_end.get(), nullptr, nullptr,
      attach.connection,           false};
  input.write_end.reset();
  streamer.Stream({});
  EXPECT_EQ(ReadToEnd(attach.container.get()), "");
  EXPECT_EQ(attach.connection->write_closes(), 1);
}

TEST(HijackedIOStreamerTest, DetachSequence) {
  Pipe input;
  AttachPair attach = MakeAttachPair();
  std::ostringstream output;
  HijackedIOStreamer streamer = Streamer(input.read_end.get(), output, attach.connection, true);
  WriteAll(input.write_end.get(),
           "ls\x10\x11"
           "after");
  EXPECT_THAT([&] { streamer.Stream({}); }, ThrowsErrorText<DetachError>("read escape sequence"));
  // The bytes before the sequence arrived; nothing after it, and no end of input either: the
  // container goes on until its caller stops it.
  EXPECT_EQ(Pending(attach.container.get()), "ls");
  EXPECT_EQ(attach.connection->write_closes(), 0);
  attach.connection->Close();
}

TEST(HijackedIOStreamerTest, StopEndsTheSession) {
  Pipe input;
  AttachPair attach = MakeAttachPair();
  auto output = std::make_unique<std::ostringstream>();
  HijackedIOStreamer streamer = Streamer(input.read_end.get(), *output, attach.connection, false);
  std::stop_source stop;
  std::thread container([&] {
    EXPECT_EQ(ReadExactly(attach.container.get(), 1), "x");
    stop.request_stop();
  });
  WriteAll(input.write_end.get(), "x");
  streamer.Stream(stop.get_token());
  container.join();
  // The output task is still reading; what the container sends now goes nowhere, not into a
  // stream the caller has dropped.
  output.reset();
  WriteAll(attach.container.get(), Frame(1, "late\n"));
  attach.container.reset();
}

TEST(HijackedIOStreamerTest, Failures) {
  {
    Pipe input;
    AttachPair attach = MakeAttachPair();
    auto in = NewIn(input.read_end.get());
    in->SetIsTerminal(true);  // a pipe taken for a terminal: raw mode fails
    std::ostringstream output;
    HijackedIOStreamer streamer{
        in, NewOut(output), input.read_end.get(), &output, nullptr, attach.connection, true};
    EXPECT_THAT([&] { streamer.Stream({}); },
                ThrowsErrorText(testing::StartsWith("unable to setup input Stream: unable to set "
                                                    "IO streams as raw terminal: ")));
  }
  {
    Pipe input;
    AttachPair attach = MakeAttachPair();
    std::ostringstream output;
    HijackedIOStreamer streamer{
        NewIn(input.read_end.get()), NewOut(output), input.read_end.get(), &output, &output,
        attach.connection,           false};
    WriteAll(attach.container.get(), Frame(1, "cut").substr(0, 9));
    attach.container.reset();
    EXPECT_THAT([&] { streamer.Stream({}); }, ThrowsErrorText("copy output: unexpected EOF"));
  }
}

TEST(StreamsTest, TerminalDetection) {
  TestPty pty;
  Pipe pipe;
  EXPECT_TRUE(NewIn(pty.terminal())->IsTerminal());
  EXPECT_EQ(NewIn(pty.terminal())->FD(), static_cast<uintptr_t>(pty.terminal()));
  EXPECT_FALSE(NewIn(pipe.read_end.get())->IsTerminal());
  EXPECT_EQ(NewIn(pipe.read_end.get())->FD(), 0u);
  std::ostringstream text;
  EXPECT_FALSE(NewOut(text)->IsTerminal());
  EXPECT_EQ(NewOut(text)->GetTtySize().height, 0);
  EXPECT_EQ(NewOut(text)->GetTtySize().width, 0);

  EXPECT_THAT([&] { NewIn(pipe.read_end.get())->CheckTty(true, true); },
              ThrowsErrorText("the input device is not a TTY"));
  for (auto [attach, tty] : {std::pair{true, false}, {false, true}, {false, false}}) {
    EXPECT_NO_THROW(NewIn(pipe.read_end.get())->CheckTty(attach, tty));
  }
  EXPECT_NO_THROW(NewIn(pty.terminal())->CheckTty(true, true));
}

}  // namespace
}  // namespace orvo::docker::stream
