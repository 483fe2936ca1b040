// A program running in the background of a test: its standard output read line by line while it
// runs, its standard error collected. Ended with SIGTERM when the object goes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/process/run.h"

namespace orvo::testing_support {

class BackgroundProcess {
 public:
  // Starts argv[0] as RunProgram does; `options.stdin_text` is written whole before this returns,
  // so keep it small. Throws std::runtime_error when it cannot be started.
  BackgroundProcess(const std::vector<std::string>& argv, const RunOptions& options = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of standard output without its newline; nothing once the output has ended.
  std::optional<std::string> ReadLine();
  // Waits for the end and gives the exit status (128 + signal number when killed).
  int Wait();
  // Sends SIGTERM unless it has ended, then waits as Wait does.
  int Stop();
  // Sends SIGINT, as Ctrl+C does, unless it has ended, then waits as Wait does.
  int Interrupt();
  pid_t pid() const { return pid_; }
  // Everything the program wrote so far.
  std::string Stdout();
  std::string Stderr();

 private:
  void Drain(int fd, std::string* sink, bool* open);

  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_, err_;
  size_t read_ = 0;  // of out_, by ReadLine
  bool out_open_ = true;
  bool err_open_ = true;
  std::thread out_thread_, err_thread_;
};

}  // namespace orvo::testing_support
