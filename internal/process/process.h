// Running other programs: by argv, never through a shell.
//
// A child that does not use the terminal runs in a process group of its own, so that it and
// whatever it starts can be ended together. Run waits for it, and when the caller's stop token is
// stopped or the tool is interrupted (SIGINT, SIGTERM, SIGHUP), it ends the group: SIGTERM first,
// SIGKILL once the grace period has passed. What the child leaves running in its group when it
// exits is killed too, and groups still running when the tool exits (a thread inside Run while
// main returns) are killed then. No child outlives the tool unless it left its group itself.
//
// An interrupt keeps its usual meaning: once the children are gone, the signal takes its course
// and ends the tool. A command that handles interrupts itself holds an InterruptScope
// (interrupt_scope.h), whose token is stopped instead.
//
//   process::Command compose{.argv = {"docker", "compose", "up", "-d"},
//                            .cwd = project_dir,
//                            .out = process::Output::kStderr};
//   process::Run(compose, stop).Check();  // throws "exit status 1" and the like
//
//   process::Command list{.argv = {"git", "ls-files"}, .out = process::Output::kCapture};
//   std::string files = process::Run(list).out;
//
//   process::Command login{.argv = {"docker", "login", ...},
//                          .out = process::Output::kCapture,
//                          .err = process::Output::kWithOut};
//   std::string both = process::Run(login).out;  // as a terminal would have shown them
//
// Detach starts what the tool neither waits for nor ends (the browser).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvo::process {

inline constexpr std::chrono::milliseconds kDefaultGrace = std::chrono::seconds(5);

// The child's environment: the tool's own with changes, or only the changes.
struct Environment {
  bool inherit = true;
  // A value sets the variable, nothing removes it.
  std::map<std::string, std::optional<std::string>> changes{};
};

enum class Input {
  kInherit,  // the tool's standard input
  kNull,     // /dev/null
  kBuffer,   // Command::input, then end of file
};

enum class Output {
  kInherit,  // the tool's own stream
  kCapture,  // collected into Result::out or Result::err
  kStderr,   // the tool's standard error
  kNull,     // /dev/null
  // For Command::err only: wherever the child's standard output goes, through the same
  // descriptor (2>&1); with out kCapture both streams land in Result::out in the order written.
  kWithOut,
};

struct Command {
  // argv[0] is found on the tool's PATH unless it holds a '/'.
  std::vector<std::string> argv;
  // Spelt out: g++ 12 warns falsely about the map inside when this is `env{}`.
  Environment env = Environment();
  // Empty: the tool's working directory.
  std::filesystem::path cwd{};
  Input in = Input::kInherit;
  std::string input{};  // with Input::kBuffer
  Output out = Output::kInherit;
  Output err = Output::kInherit;
  // For a child that reads the terminal: it stays in the tool's process group, the terminal's
  // foreground group, so it gets the terminal's keys and signals itself. Ending it signals only
  // the child, never that group.
  bool foreground = false;
  // From SIGTERM to SIGKILL when a run is ended; also how long output is still read after the
  // child exited, for descendants that escaped its group and keep the pipe open.
  std::chrono::milliseconds grace = kDefaultGrace;
};

struct Result {
  int exit_code = -1;    // the child's exit status; -1 when a signal ended it
  int signal = 0;        // the signal that ended it, or 0
  bool stopped = false;  // the stop token or an interrupt ended the run
  std::string out{};     // with Output::kCapture
  std::string err{};

  bool Succeeded() const { return exit_code == 0; }
  // "exit status 3", "signal: terminated".
  std::string Status() const;
  // Throws orvo::Error with Status() unless the child exited with 0.
  void Check() const;
};

// Starts the child and waits for it; the child's own failure is in the result. Throws
// orvo::Error without starting anything: "context canceled" for a stopped token, "interrupted"
// while an interrupt is ending the tool, ErrnoError "chdir <dir>: ..." and "exec: <argv[0]>: ...";
// std::invalid_argument for Command::out kWithOut.
Result Run(const Command& command, std::stop_token stop = {});

// Starts the child in a session of its own with every standard stream on /dev/null, and
// returns its pid without waiting: no interrupt and no stop reaches it, and it is reaped in
// the background when it ends. Uses argv, env and cwd of `command`. Throws like Run.
pid_t Detach(const Command& command);

}  // namespace orvo::process
