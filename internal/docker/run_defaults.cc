// The real world behind Run: the engine from the environment, the process's terminal and
// signals, the local clock.
#include <unistd.h>

#include <ctime>
#include <iostream>

#include "internal/docker/run.h"
#include "internal/docker/stream/stream.h"
#include "internal/process/interrupt_scope.h"

namespace orvo::docker {
namespace {

// Wraps the input descriptor and the output stream once, at construction; size reading, size
// following and streaming all share those two wrappers.
class ProcessTerminal : public Terminal {
 public:
  ProcessTerminal(int in_fd, std::ostream& out)
      : in_fd_(in_fd), in_(stream::NewIn(in_fd)), out_(stream::NewOut(out)) {}

  bool InputIsTerminal() const override { return in_->IsTerminal(); }
  engine::ConsoleSize Size() const override { return out_->GetTtySize(); }
  void FollowSize(std::stop_token stop, std::shared_ptr<engine::Client> client,
                  const std::string& container_id) override {
    stream::MonitorTtySize(stop, std::move(client), container_id, out_);
  }
  void Stream(std::stop_token stop, std::shared_ptr<engine::Connection> attach, bool tty) override {
    // The container's output and error streams go to the process's std::cout and std::cerr, while
    // `out` reaches the streamer only through its wrapper.
    stream::HijackedIOStreamer streamer{.in = in_,
                                        .out = out_,
                                        .input_fd = in_fd_,
                                        .output_stream = &std::cout,
                                        .error_stream = &std::cerr,
                                        .resp = std::move(attach),
                                        .tty = tty};
    streamer.Stream(stop);
  }

 private:
  int in_fd_;
  std::shared_ptr<stream::In> in_;
  std::shared_ptr<stream::Out> out_;
};

class ProcessInterrupts : public Interrupts {
 public:
  // The scope is built from `parent`, so its token also stops when `parent` does, as RunSeams
  // requires.
  explicit ProcessInterrupts(std::stop_token parent) : scope_(parent) {}
  std::stop_token token() const override { return scope_.token(); }

 private:
  process::InterruptScope scope_;
};

std::tm LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct rather than a shared static one, so concurrent callers
  // do not overwrite each other's result.
  localtime_r(&now, &local);
  return local;
}

}  // namespace

const RunSeams& DefaultRunSeams() {
  // A function-local static: built once on the first call, and every caller after that gets the
  // same seams.
  static const RunSeams seams{
      .make_client =
          [] { return std::shared_ptr<engine::Client>(engine::Client::FromEnvironment()); },
      .make_terminal = [](int in_fd, std::ostream& out) -> std::unique_ptr<Terminal> {
        return std::make_unique<ProcessTerminal>(in_fd, out);
      },
      .catch_interrupts = [](std::stop_token parent) -> std::unique_ptr<Interrupts> {
        return std::make_unique<ProcessInterrupts>(parent);
      },
      .local_time = LocalTime,
      .make_tar = engine::SingleFileTar,
  };
  return seams;
}

// The same run with the process's real engine, terminal, signals and clock.
void Run(std::stop_token stop, const RunConfig& config) { Run(stop, config, DefaultRunSeams()); }

}  // namespace orvo::docker
