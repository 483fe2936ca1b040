// bench/tunnel's count of the system calls a process makes while `run` runs, by name, from
// `strace -c -f` attached to it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace orvo::bench {

// The calls among `calls` of the system calls `names`.
inline long CallsOf(const std::map<std::string, long>& calls,
                    std::initializer_list<const char*> names) {
  long sum = 0;
  for (const char* name : names) {
    if (auto it = calls.find(name); it != calls.end()) sum += it->second;
  }
  return sum;
}

// The calls of every system call made while `run` runs; nullopt when strace is missing or fails.
inline std::optional<std::map<std::string, long>> Syscalls(pid_t pid,
                                                           const std::function<void()>& run) {
  char path[] = "/tmp/bench-strace-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  close(fd);
  int ready[2];
  if (pipe(ready) != 0) return std::nullopt;
  pid_t tracer = fork();
  if (tracer == 0) {
    dup2(ready[1], 2);
    close(ready[0]);
    std::string target = std::to_string(pid);
    execlp("strace", "strace", "-f", "-c", "-o", path, "-p", target.c_str(),
           static_cast<char*>(nullptr));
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
    return std::nullopt;
  }
  run();
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  close(ready[0]);
  std::ifstream summary(path);
  std::map<std::string, long> calls;
  for (std::string line; std::getline(summary, line);) {
    // "% time  seconds  usecs/call  calls  errors  syscall": the calls column, by syscall name.
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5) continue;
    // The calls column is a number; the header and the total line are not calls of one name.
    const std::string& name = words.back();
    if (name == "total" || name == "syscall" || name.starts_with("-")) continue;
    calls[name] += std::stol(words[3]);
  }
  unlink(path);
  return calls;
}

}  // namespace orvo::bench
