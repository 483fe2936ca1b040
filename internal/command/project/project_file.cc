/*
 * Decodes the ".orvo.yaml" project file with yaml-cpp into DeployConfig records and locates both
 * that file and the repository root by walking upwards. Member treats a missing key and a null
 * value alike. The Read overloads and ReadRecord check each value's YAML kind through Expect,
 * which throws an Error naming the line and the key. LoadConfig runs three stages in order: find,
 * read through ReadTrustedFile's ownership checks, then parse. Each stage is wrapped by Step under
 * its own message.
 */
#include "internal/command/project/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include "internal/error.h"
#include "internal/read_file.h"
#include "internal/unique_fd.h"

namespace orvo::command::projectcmd {
namespace {

namespace fs = std::filesystem;

// A project file is a short hand-written document.
constexpr size_t kMaxProjectFileBytes = 4 << 20;

// The node of `key`, or nothing when it is missing or null: both leave the field empty.
std::optional<YAML::Node> Member(const YAML::Node& node, const char* key) {
  // Indexing a const node does not insert the key; a missing key gives an undefined node.
  YAML::Node child = node[key];
  if (!child.IsDefined() || child.IsNull()) return std::nullopt;
  return child;
}

void Expect(const YAML::Node& node, YAML::NodeType::value type, const char* key) {
  if (node.Type() != type) {
    static const char* const kNames[] = {"undefined", "null", "a scalar", "a list", "a map"};
    throw Error(std::string("line ") + std::to_string(node.Mark().line + 1) + ": " + key +
                ": cannot decode " + kNames[node.Type()] + " into " +
                (type == YAML::NodeType::Scalar     ? "a text"
                 : type == YAML::NodeType::Sequence ? "a list"
                                                    : "a map"));
  }
}

void Read(const YAML::Node& node, const char* key, std::string& out) {
  if (auto value = Member(node, key)) {
    Expect(*value, YAML::NodeType::Scalar, key);
    // Scalars are kept as written, so a number such as 8080 is stored as the text "8080".
    out = value->Scalar();
  }
}

void Read(const YAML::Node& node, const char* key, bool& out) {
  if (auto value = Member(node, key)) {
    Expect(*value, YAML::NodeType::Scalar, key);
    // Uses yaml-cpp's own boolean spellings, such as true or yes; a word like "maybe" fails and
    // throws.
    if (!YAML::convert<bool>::decode(*value, out)) {
      throw Error(std::string("line ") + std::to_string(value->Mark().line + 1) + ": " + key +
                  ": cannot decode " + value->Scalar() + " into a boolean");
    }
  }
}

void Read(const YAML::Node& node, const char* key, std::vector<std::string>& out) {
  if (auto value = Member(node, key)) {
    Expect(*value, YAML::NodeType::Sequence, key);
    // Items are appended to `out`, and every item must be a scalar; a nested list item throws
    // under the list's key.
    for (const YAML::Node& item : *value) {
      Expect(item, YAML::NodeType::Scalar, key);
      out.push_back(item.Scalar());
    }
  }
}

void Read(const YAML::Node& node, const char* key, std::map<std::string, std::string>& out) {
  if (auto value = Member(node, key)) {
    Expect(*value, YAML::NodeType::Map, key);
    for (const auto& item : *value) {
      // Both keys and values must be scalars, so a map nested as a value throws under `key`.
      Expect(item.first, YAML::NodeType::Scalar, key);
      Expect(item.second, YAML::NodeType::Scalar, key);
      out[item.first.Scalar()] = item.second.Scalar();
    }
  }
}

// A record under `key`: nothing when absent, `decode` of its map otherwise.
template <typename T, typename Decode>
void ReadRecord(const YAML::Node& node, const char* key, std::optional<T>& out, Decode decode) {
  if (auto value = Member(node, key)) {
    Expect(*value, YAML::NodeType::Map, key);
    // The record is created before decoding, so "ecs: {}" still yields a present record with empty
    // fields.
    out.emplace();
    decode(*value, *out);
  }
}

ServiceConfig DecodeService(const YAML::Node& node) {
  // Each entry of the services list must itself be a map; errors for it carry the key "services".
  Expect(node, YAML::NodeType::Map, "services");
  ServiceConfig service;
  Read(node, "name", service.name);
  Read(node, "profile", service.profile);
  Read(node, "outpost", service.outpost);
  ReadRecord(node, "ecs", service.ecs, [](const YAML::Node& n, EcsServiceConfig& ecs) {
    Read(n, "cluster", ecs.cluster);
    Read(n, "service", ecs.service);
    Read(n, "container", ecs.container);
    Read(n, "taskdefinition", ecs.task_definition);
    Read(n, "tag_suffix", ecs.tag_suffix);
  });
  ReadRecord(node, "lambda", service.lambda, [](const YAML::Node& n, LambdaConfig& lambda) {
    Read(n, "function_name", lambda.function_name);
    Read(n, "regions", lambda.regions);
    Read(n, "arch", lambda.arch);
  });
  ReadRecord(node, "run", service.run, [](const YAML::Node& n, RunConfig& run) {
    Read(n, "main", run.main);
    Read(n, "args", run.args);
  });
  return service;
}

fs::path WorkingDirectory() {
  std::error_code ec;
  // The error_code overload avoids std::filesystem_error and turns the failure into an
  // orvo::Error.
  fs::path cwd = fs::current_path(ec);
  if (ec) throw Error("failed to get current directory: " + ec.message());
  return cwd;
}

// The project file chooses what `project run` executes, so one that another user could have
// written is refused, as version-control tools refuse repositories owned by others; a FIFO or a
// device at its name is neither waited on nor read.
std::string ReadTrustedFile(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO. O_CLOEXEC keeps the descriptor
  // out of child processes.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throw ErrnoError("open " + path.string());
  struct stat info;
  // The checks use fstat on the already-open descriptor, so they apply to the same file that
  // ReadToEnd then reads.
  if (::fstat(fd.get(), &info) != 0) throw ErrnoError("stat " + path.string());
  if (!S_ISREG(info.st_mode)) throw Error("not a regular file");
  // The owner must be the effective user or root (uid 0). This check comes before the world-write
  // check, so another user's 0666 file reports the owner.
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    throw Error("owned by another user (uid " + std::to_string(info.st_uid) + ")");
  }
  // Only write access for others is refused; a group-writable file is accepted.
  if ((info.st_mode & S_IWOTH) != 0) throw Error("writable by anyone");
  // The read is capped at kMaxProjectFileBytes, 4 << 20 = 4194304 bytes.
  return ReadToEnd(fd.get(), path, kMaxProjectFileBytes);
}

}  // namespace

bool HasEntry(const fs::path& path) {
  struct stat st;
  // stat follows symbolic links, so a dangling link counts as no entry.
  return ::stat(path.c_str(), &st) == 0;
}

DeployConfig ParseProjectFile(const std::string& text) {
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    // A syntax error becomes an orvo::Error carrying yaml-cpp's message.
    throw Error(e.what());
  }
  DeployConfig config;
  // Empty or comment-only text loads as no document, and the default config is returned without
  // error.
  if (!root.IsDefined() || root.IsNull()) return config;
  // A top-level list fails here, with the key "project file".
  Expect(root, YAML::NodeType::Map, "project file");
  if (auto services = Member(root, "services")) {
    Expect(*services, YAML::NodeType::Sequence, "services");
    for (const YAML::Node& service : *services) config.services.push_back(DecodeService(service));
  }
  ReadRecord(root, "lint", config.lint,
             [](const YAML::Node& n, LintConfig& lint) { Read(n, "args", lint.args); });
  Read(root, "local_env", config.local_env);
  return config;
}

// For a start of /r/a/b, the loop checks /r/a/b, /r/a, /r and / in turn. It stops at the root,
// whose parent_path is itself. Any kind of entry ends the search, so a directory with this name is
// returned and reading it fails later.
fs::path FindConfigFile(const fs::path& start) {
  fs::path dir = start;
  while (true) {
    fs::path candidate = dir / kProjectFileName;
    if (HasEntry(candidate)) return candidate;
    fs::path parent = dir.parent_path();
    if (parent == dir) {
      throw Error(std::string(kProjectFileName) + " not found in " + start.string() +
                  " or any parent directory");
    }
    dir = parent;
  }
}

LoadedProject LoadConfig(const std::optional<fs::path>& cwd) {
  fs::path path = FindConfigFile(cwd ? *cwd : WorkingDirectory());
  std::string text =
      Step("failed to read config file " + path.string(), [&] { return ReadTrustedFile(path); });
  DeployConfig config = Step("failed to parse config file", [&] { return ParseProjectFile(text); });
  // dir is the directory where the file was found, which may be above the start.
  return {std::move(config), path.parent_path()};
}

// ".git" may be a file or a directory, and the filesystem root is checked too. When none is found,
// the working directory is returned instead of an error.
fs::path FindProjectRoot() {
  const fs::path cwd = WorkingDirectory();
  for (fs::path dir = cwd;; dir = dir.parent_path()) {
    if (HasEntry(dir / ".git")) return dir;
    if (dir.parent_path() == dir) return cwd;
  }
}

}  // namespace orvo::command::projectcmd
