// Starting a child with posix_spawn: argv, environment, working directory and standard streams.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "internal/process/process.h"

namespace orvo::process::detail {

// A standard stream of the child: a descriptor of ours to put there, /dev/null, or ours as is.
struct Stream {
  enum class Kind { kInherit, kNull, kDescriptor } kind = Kind::kInherit;
  int fd = -1;  // with kDescriptor
};

struct SpawnOptions {
  Stream in{}, out{}, err{};
  bool own_group = false;    // leads a new process group
  bool own_session = false;  // leads a new session, away from the tool's terminal
};

// The "NAME=value" entries of the child's environment, sorted by name.
std::vector<std::string> EnvironmentOf(const Environment& env);
// The texts as an exec call takes them: their characters, then a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& texts);

// Starts argv, env and cwd of `command` with every signal at its default and none blocked, and
// no descriptor of the tool's open beyond the three standard streams.
// Throws ErrnoError ("chdir <dir>: ...", "exec: <argv[0]>: ...") and Error for an empty argv.
pid_t Spawn(const Command& command, const SpawnOptions& options);

}  // namespace orvo::process::detail
