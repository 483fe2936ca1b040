// The terminal stream in a real terminal, for the tests that drive it in tmux: the streamer over
// a socket pair to an in-process "container", a line-echo shell that runs with a terminal.
//
//   streamdemo    prompts "container$ ", echoes each key, answers a line with "echo: LINE" (control
//                 bytes as ^X), Ctrl+C with "[container got Ctrl+C]", a window change with
//                 "[resized to ROWSxCOLUMNS]"; "exit" ends its output
//
// At the end it prints "stream ended", "stream stopped" (after an interrupt) or
// "stream ended: ERROR".
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "internal/docker/stream/stream.h"
#include "internal/process/interrupt_scope.h"
#include "internal/write_all.h"
#include "testing/streamdemo/attach_fakes.h"

namespace {

using orvo::testing_support::RecordingClient;

std::string Visible(const std::string& line) {
  std::string shown;
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 32) {
      shown += '^';
      shown += static_cast<char>(c + 64);
    } else {
      shown += c;
    }
  }
  return shown;
}

// The container's side of the attach connection; writes come from its shell and from resizes.
class Container {
 public:
  explicit Container(orvo::UniqueFd fd) : fd_(std::move(fd)) {}

  void Say(const std::string& text) {
    std::lock_guard lock(mutex_);
    orvo::WriteAll(fd_.get(), text);
  }

  // Runs the shell until "exit" or the end of its input.
  void Shell() {
    Say("container$ ");
    std::string line;
    char c;
    while (recv(fd_.get(), &c, 1, 0) == 1) {
      if (c == '\x03') {
        Say("^C\r\n[container got Ctrl+C]\r\ncontainer$ ");
        line.clear();
      } else if (c == '\r' || c == '\n') {
        if (line == "exit") break;
        Say("\r\necho: " + Visible(line) + "\r\ncontainer$ ");
        line.clear();
      } else {
        line += c;
        Say(std::string(1, c));
      }
    }
    Say("\r\nbye\r\n");
    shutdown(fd_.get(), SHUT_RDWR);
  }

 private:
  orvo::UniqueFd fd_;
  std::mutex mutex_;
};

// The engine's resize, told to the container as its terminal would.
class ResizingClient : public RecordingClient {
 public:
  explicit ResizingClient(Container& container) : container_(container) {}
  void ContainerResize(const std::string& id, int height, int width) override {
    RecordingClient::ContainerResize(id, height, width);
    container_.Say("[resized to " + std::to_string(height) + "x" + std::to_string(width) + "]\r\n");
  }

 private:
  Container& container_;
};

}  // namespace

int main() {
  using namespace orvo::docker::stream;
  signal(SIGPIPE, SIG_IGN);  // the shell may still talk after the tool hung up
  auto attach = orvo::testing_support::MakeAttachPair();
  Container container(std::move(attach.container));
  std::thread shell([&] { container.Shell(); });

  auto in = NewIn(STDIN_FILENO);
  auto out = NewOut(std::cout);
  orvo::process::InterruptScope interrupts;
  std::stop_source monitor;
  if (in->IsTerminal()) {
    MonitorTtySize(monitor.get_token(), std::make_shared<ResizingClient>(container), "demo", out);
  }
  HijackedIOStreamer streamer{in,  out, STDIN_FILENO, &std::cout, &std::cerr, attach.connection,
                              true};
  try {
    streamer.Stream(interrupts.token());
    std::cout << (interrupts.token().stop_requested() ? "stream stopped" : "stream ended")
              << std::endl;
  } catch (const std::exception& e) {
    std::cout << "stream ended: " << e.what() << std::endl;
  }
  monitor.request_stop();
  // As the tool kills the container: its shell ends, and so does the output task.
  attach.connection->Close();
  shell.join();
  return 0;
}
