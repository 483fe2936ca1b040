// Run with the real terminal streamer, on an attach stream the test plays: the end of a session
// at Ctrl+C, and a stream that fails while the container runs.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>

#include "internal/docker/run.h"
#include "internal/docker/shells.h"
#include "internal/docker/stream/stream.h"
#include "internal/unique_fd.h"
#include "testing/memoryengine/memory_engine.h"

namespace orvo::docker {
namespace {

using ::testing::HasSubstr;
using testing_support::MemoryEngine;

enum class Ending {
  // The engine ends the stream as it answers the kill, and the tool closes its side at once.
  kKilled,
  // The stream fails while the container runs; the user presses Ctrl+C after that.
  kFailedWhileRunning,
};

// What the attach stream, the streaming task and the user's Ctrl+C share in one run.
struct Session {
  explicit Session(Ending ending) : ending(ending) {}

  const Ending ending;
  std::mutex mutex;
  std::condition_variable changed;
  bool killed = false;  // the engine ended the stream
  bool closed = false;  // the tool closed its side
  int streaming = 0;    // Stream calls under way
  std::stop_source interrupt;
};

// The engine's side of the attach connection. At the kill it takes the race's worst order every
// time: the reading task runs only after the tool closed its side, and a closed side fails the
// read although the stream's end came first (as the engine client's socket does); the close
// returns only once a Stream still under way has taken that failure in.
class PlayedStream : public engine::Connection {
 public:
  explicit PlayedStream(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  size_t Read(char*, size_t) override {
    if (session_->ending == Ending::kFailedWhileRunning) {
      throw Error("read: Connection reset by peer");
    }
    session_->interrupt.request_stop();  // the session is under way
    std::unique_lock lock(session_->mutex);
    session_->changed.wait(lock, [&] { return session_->killed && session_->closed; });
    throw Error("read: connection closed");
  }
  void Write(const char*, size_t) override {}
  void CloseWrite() override {}
  void Close() override {
    std::unique_lock lock(session_->mutex);
    session_->closed = true;
    session_->changed.notify_all();
    // Bounded, so that a Stream the close does not end leaves the test to its assertions.
    session_->changed.wait_for(lock, std::chrono::seconds(10),
                               [&] { return session_->streaming == 0; });
  }

 private:
  std::shared_ptr<Session> session_;
};

class KillEndsTheStream : public MemoryEngine {
 public:
  explicit KillEndsTheStream(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  std::unique_ptr<engine::Connection> ContainerAttach(const std::string& id, bool stdin) override {
    MemoryEngine::ContainerAttach(id, stdin);
    return std::make_unique<PlayedStream>(session_);
  }
  void ContainerKill(const std::string& id, const std::string& signal) override {
    MemoryEngine::ContainerKill(id, signal);
    std::lock_guard lock(session_->mutex);
    session_->killed = true;
    session_->changed.notify_all();
  }

 private:
  std::shared_ptr<Session> session_;
};

// The streamer the tool runs, its input a pipe and its output kept; in terminal mode when `tty`.
class StreamingTerminal : public Terminal {
 public:
  StreamingTerminal(std::shared_ptr<Session> session, int in_fd, std::ostream& out, bool tty)
      : session_(std::move(session)), in_fd_(in_fd), out_(out), tty_(tty) {}

  bool InputIsTerminal() const override { return tty_; }
  engine::ConsoleSize Size() const override { return {.height = 24, .width = 80}; }
  void FollowSize(std::stop_token, std::shared_ptr<engine::Client>, const std::string&) override {}
  void Stream(std::stop_token stop, std::shared_ptr<engine::Connection> attach, bool tty) override {
    {
      std::lock_guard lock(session_->mutex);
      ++session_->streaming;
    }
    struct Returned {
      Session& session;
      ~Returned() {
        {
          std::lock_guard lock(session.mutex);
          --session.streaming;
        }
        session.changed.notify_all();
        if (session.ending == Ending::kFailedWhileRunning) session.interrupt.request_stop();
      }
    } returned{*session_};
    stream::HijackedIOStreamer{.in = stream::NewIn(in_fd_),
                               .out = stream::NewOut(out_),
                               .input_fd = in_fd_,
                               .output_stream = &output_,
                               .error_stream = &output_,
                               .resp = std::move(attach),
                               .tty = tty}
        .Stream(stop);
  }

 private:
  std::shared_ptr<Session> session_;
  int in_fd_;
  std::ostream& out_;
  bool tty_;
  std::ostringstream output_;
};

class SessionInterrupts : public Interrupts {
 public:
  explicit SessionInterrupts(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  std::stop_token token() const override { return session_->interrupt.get_token(); }

 private:
  std::shared_ptr<Session> session_;
};

// Runs the Redis shell once to its end as `ending` says; returns what Run printed.
std::string RunTo(Ending ending, bool tty) {
  auto session = std::make_shared<Session>(ending);
  KillEndsTheStream engine(session);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw ErrnoError("pipe");
  const UniqueFd input(fds[0]);
  const UniqueFd typing(fds[1]);  // open for the whole run: the user's input does not end
  std::ostringstream out;
  const RunSeams seams{
      .make_client = [&] { return std::shared_ptr<engine::Client>(&engine, [](auto*) {}); },
      .make_terminal = [&](int in_fd, std::ostream& to) -> std::unique_ptr<Terminal> {
        return std::make_unique<StreamingTerminal>(session, in_fd, to, tty);
      },
      .catch_interrupts = [&](std::stop_token) -> std::unique_ptr<Interrupts> {
        return std::make_unique<SessionInterrupts>(session);
      },
      .local_time = testing_support::FixedLocalTime,
      .make_tar = {},
  };
  Run({}, RedisShellConfig(out, input.get(), "", "redis:7.4.1"), seams);
  EXPECT_EQ(engine.calls.back(), "CloseIdleConnections");
  return out.str();
}

TEST(RunStreamingTest, AKilledContainersStreamEndsSilently) {
  for (bool tty : {false, true}) {
    for (int i = 0; i < 200; ++i) {
      const std::string out = RunTo(Ending::kKilled, tty);
      ASSERT_EQ(out, "") << "run " << i << (tty ? " with" : " without") << " a terminal";
    }
  }
}

TEST(RunStreamingTest, AStreamThatFailsWhileTheContainerRunsIsARedLine) {
  for (bool tty : {false, true}) {
    EXPECT_THAT(RunTo(Ending::kFailedWhileRunning, tty),
                HasSubstr("Error streaming: copy output: read: Connection reset by peer"));
  }
}

}  // namespace
}  // namespace orvo::docker
