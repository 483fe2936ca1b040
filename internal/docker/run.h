// Runs a local tool container: the image made present, the container created (its files
// uploaded), attached to the user's terminal when interactive, started, and killed at the user's
// interrupt or when `stop` is requested. The engine removes it by itself once it has stopped.
//
//   docker::Run(stop, config);  // blocks until Ctrl+C
//
// Failures up to the start throw with their step ("create Docker client: ...", "ensure image
// exists: ...", "get terminal size: ...", "create container: ...", "attach to container: ...",
// "start container: ..."); a container created by then is killed first. After the start nothing
// fails the run: a streaming failure and a failed kill are red lines on the config's output.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <stop_token>
#include <string>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/connection.h"
#include "internal/docker/run_config.h"

namespace orvo::docker {

// The user's terminal during an interactive run.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Whether the process's standard input is a terminal.
  virtual bool InputIsTerminal() const = 0;
  // Rows and columns of the window; throws when they cannot be read.
  virtual engine::ConsoleSize Size() const = 0;
  // Starts following the window's size for the container until `stop`.
  virtual void FollowSize(std::stop_token stop, std::shared_ptr<engine::Client> client,
                          const std::string& container_id) = 0;
  // Pumps the attached streams until the session ends or `stop`; throws orvo::Error.
  virtual void Stream(std::stop_token stop, std::shared_ptr<engine::Connection> attach,
                      bool tty) = 0;
};

// While it lives, SIGINT and SIGTERM stop its token instead of ending the tool.
class Interrupts {
 public:
  virtual ~Interrupts() = default;
  virtual std::stop_token token() const = 0;
};

// What Run reaches the world through; tests replace them.
struct RunSeams {
  std::function<std::shared_ptr<engine::Client>()> make_client;
  std::function<std::unique_ptr<Terminal>(int in_fd, std::ostream& out)> make_terminal;
  // Its token also stops with `parent`.
  std::function<std::unique_ptr<Interrupts>(std::stop_token parent)> catch_interrupts;
  std::function<std::tm()> local_time;
  std::function<std::string(const std::string& name, const std::string& content, int mode)>
      make_tar;
};

// The engine from the environment, the process's terminal and signals, the local clock.
const RunSeams& DefaultRunSeams();

void Run(std::stop_token stop, const RunConfig& config, const RunSeams& seams);
void Run(std::stop_token stop, const RunConfig& config);

}  // namespace orvo::docker
