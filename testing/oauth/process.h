// A program running in the background of a test: its standard output read line by line while it
// runs, its standard error collected. Ended with SIGTERM when the object goes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvo::testing_support {

class BackgroundProcess {
 public:
  // `argv[0]` is the program's path. `env` changes the test's environment (nullopt removes).
  // Throws std::runtime_error when it cannot be started.
  BackgroundProcess(const std::vector<std::string>& argv,
                    const std::map<std::string, std::optional<std::string>>& env = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of standard output without its newline; nothing once the output has ended.
  std::optional<std::string> ReadLine();
  // Waits for the end and gives the exit status (128 + signal number when killed).
  int Wait();
  // Everything the program wrote so far.
  std::string Stdout();
  std::string Stderr();

 private:
  void Drain(int fd, std::string* sink, bool* open);

  pid_t pid_ = -1;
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
