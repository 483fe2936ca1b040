// bench/tunnel's count of the write system calls a process makes while `run` runs, from
// `strace -c -f` attached to it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace orvo::bench {

// The calls of write, writev, sendmsg, sendto and sendmmsg; -1 when strace is missing or fails.
inline long WriteSyscalls(pid_t pid, const std::function<void()>& run) {
  char path[] = "/tmp/bench-strace-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t tracer = fork();
  if (tracer == 0) {
    dup2(ready[1], 2);
    close(ready[0]);
    std::string target = std::to_string(pid);
    execlp("strace", "strace", "-f", "-c", "-e", "trace=write,writev,sendmsg,sendto,sendmmsg", "-o",
           path, "-p", target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // strace says "Process N attached" once it traces; wait for that before running.
  std::string said;
  char c;
  while (said.find("attached") == std::string::npos && read(ready[0], &c, 1) == 1) said += c;
  if (said.find("attached") == std::string::npos) {
    close(ready[0]);
    waitpid(tracer, nullptr, 0);
    unlink(path);
    return -1;
  }
  run();
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  close(ready[0]);
  std::ifstream summary(path);
  long calls = 0;
  for (std::string line; std::getline(summary, line);) {
    // "% time  seconds  usecs/call  calls  errors  syscall": the calls column, by syscall name.
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5) continue;
    const std::string& name = words.back();
    if (name == "write" || name == "writev" || name == "sendmsg" || name == "sendto" ||
        name == "sendmmsg") {
      calls += std::stol(words[3]);
    }
  }
  unlink(path);
  return calls;
}

}  // namespace orvo::bench
