/*
 * Starts a child process with posix_spawnp from a Command. Spawn checks argv and the working
 * directory, builds the argv and environment arrays with EnvironmentOf and Pointers, then fills a
 * spawn attribute set (signal mask and defaults, group, session) and a file-actions list (standard
 * streams, closing every other descriptor, chdir) from SpawnOptions. The two wrapper classes own
 * the libc objects and destroy them when Spawn leaves, whether it returns or throws.
 */
#include "internal/process/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "internal/error.h"

extern char** environ;

namespace orvo::process::detail {
namespace {

// posix_spawn reports a failing chdir like a failing exec; this names the directory instead.
void CheckDirectory(const std::filesystem::path& dir) {
  if (dir.empty()) return;
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0) throw ErrnoError("chdir " + dir.string());
  if (!S_ISDIR(info.st_mode)) throw ErrnoError("chdir " + dir.string(), ENOTDIR);
}

class Attributes {
 public:
  explicit Attributes(const SpawnOptions& options) {
    posix_spawnattr_init(&attr_);
    // The signal mask and defaults are set for every child; a new group or session only when
    // asked.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.own_group) flags |= POSIX_SPAWN_SETPGROUP;
    if (options.own_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr_, flags);
    // Group 0 means a new group whose id is the child's pid; it takes effect only with
    // POSIX_SPAWN_SETPGROUP.
    posix_spawnattr_setpgroup(&attr_, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask: the child starts with no signal blocked, whatever the spawning thread blocks.
    posix_spawnattr_setsigmask(&attr_, &none);
    // Also what the tool ignores (gRPC ignores SIGPIPE): a child starts from the defaults.
    posix_spawnattr_setsigdefault(&attr_, &all);
  }
  ~Attributes() { posix_spawnattr_destroy(&attr_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

class FileActions {
 public:
  FileActions(const SpawnOptions& options, const std::filesystem::path& cwd) {
    posix_spawn_file_actions_init(&actions_);
    // Streams are placed in the order 0, 1, 2 before the closefrom, so the descriptors dup'd onto
    // them are read while still open.
    Place(options.in, 0, O_RDONLY);
    Place(options.out, 1, O_WRONLY);
    Place(options.err, 2, O_WRONLY);
    // Nothing else of the tool's reaches the child, whether or not it was opened close-on-exec:
    // a held pipe end would keep whoever reads it waiting for as long as the child lives.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    // The chdir happens in the child after the stream actions; CheckDirectory has already reported
    // a bad path by name.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions_, cwd.c_str());
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  // kInherit adds no action, so the child keeps our 0, 1 or 2 as it is; /dev/null is opened
  // read-only for stdin and write-only for the outputs.
  void Place(const Stream& stream, int target, int null_flags) {
    switch (stream.kind) {
      case Stream::Kind::kInherit:
        break;
      case Stream::Kind::kNull:
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", null_flags, 0);
        break;
      case Stream::Kind::kDescriptor:
        posix_spawn_file_actions_adddup2(&actions_, stream.fd, target);
        break;
    }
  }

  posix_spawn_file_actions_t actions_;
};

}  // namespace

// Example: inherited PATH=/bin and HOME=/h with changes {X: "given"} and {HOME: nullopt} give
// "PATH=/bin", "X=given". Entries without '=' are skipped, the first of duplicate names wins
// through emplace, and the map sorts the result by name.
std::vector<std::string> EnvironmentOf(const Environment& env) {
  std::map<std::string, std::string> values;
  if (env.inherit) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      const size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      values.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  for (const auto& [name, value] : env.changes) {
    if (value) {
      values[name] = *value;
    } else {
      values.erase(name);
    }
  }
  std::vector<std::string> entries;
  entries.reserve(values.size());
  for (const auto& [name, value] : values) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers point into the strings' buffers, so `texts` must outlive the result and must not be
// changed while it is used.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const Command& command, const SpawnOptions& options) {
  if (command.argv.empty()) throw Error("exec: no program given");
  CheckDirectory(command.cwd);
  // A copy, because Pointers needs writable char* and the command is const.
  std::vector<std::string> argv = command.argv;
  std::vector<std::string> env = EnvironmentOf(command.env);
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> env_pointers = Pointers(env);
  Attributes attributes(options);
  FileActions actions(options, command.cwd);
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so that number is handed to
  // ErrnoError.
  const int error = posix_spawnp(&pid, argv[0].c_str(), actions.get(), attributes.get(),
                                 argv_pointers.data(), env_pointers.data());
  if (error != 0) throw ErrnoError("exec: " + command.argv[0], error);
  return pid;
}

}  // namespace orvo::process::detail
