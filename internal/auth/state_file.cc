#include "internal/auth/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <limits>

#include "internal/atomic_file.h"
#include "internal/read_file.h"
#include "internal/unique_fd.h"

namespace orvo::auth {
namespace {

constexpr const char* kRelativePath = "orvo/auth_v2.yml";
// Five short values; anything far larger is not a token state file.
constexpr size_t kMaxSize = 1 << 20;

// Tokens of another user's making, or in a place another user controls, are not trusted.
std::string ForeignOwner(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return "";
  return "owned by another user (uid " + std::to_string(info.st_uid) + ")";
}

// Creates each missing directory of `dir` with mode 0700; existing ones are left as they are,
// but for `dir` itself, which must be the user's own and is made owner-only.
void MakeDirectories(const std::filesystem::path& dir) {
  std::filesystem::path current;
  for (const auto& part : dir) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) continue;
    throw ErrnoError("mkdir " + current.string());
  }
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw Error("mkdir " + dir.string() + ": not a directory");
  }
  if (std::string owner = ForeignOwner(info); !owner.empty()) {
    throw Error(dir.string() + ": " + owner);
  }
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    throw ErrnoError("chmod " + dir.string());
  }
}

// A scalar of the mapping as T, or `fallback` when the key is absent.
template <typename T>
T Field(const std::filesystem::path& path, const YAML::Node& root, const char* key, T fallback) {
  YAML::Node node = root[key];
  if (!node.IsDefined() || node.IsNull()) return fallback;
  try {
    if (!node.IsScalar()) throw YAML::Exception(YAML::Mark::null_mark(), "not a scalar");
    return node.as<T>();
  } catch (const YAML::Exception&) {
    throw StateFileError(path, std::string("invalid value of ") + key);
  }
}

[[noreturn]] void ThrowErrno(const std::filesystem::path& path, const std::string& what) {
  ErrnoError cause(what);
  throw StateFileError(path, cause, std::make_exception_ptr(cause));
}

// The state file opened for reading, when it is the user's own regular file, made owner-only: a
// link at its name is not followed, and a FIFO or device there is neither waited on nor read.
UniqueFd OpenRegularFile(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd && errno == ELOOP) throw StateFileError(path, "a symbolic link, not a regular file");
  if (!fd) ThrowErrno(path, "open " + path.string());
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowErrno(path, "stat " + path.string());
  if (!S_ISREG(info.st_mode)) throw StateFileError(path, "not a regular file");
  if (std::string owner = ForeignOwner(info); !owner.empty()) throw StateFileError(path, owner);
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) {
    ThrowErrno(path, "chmod " + path.string());
  }
  return fd;
}

// A write killed before its rename leaves its temporary file (see AtomicFile: the name plus
// ".tmp-" and six characters) with every token in it.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + ".tmp-";
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(),
                     [](unsigned char c) { return std::isalnum(c); });
}

// Removes the temporaries of `path` last changed longer than `min_age` ago; a younger one may
// belong to a write of another process still under way.
void RemoveTemporaries(const std::filesystem::path& path, std::chrono::seconds min_age) {
  const std::string target = path.filename().string();
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!IsTemporaryOf(name, target)) continue;
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    if (now - changed < min_age) continue;
    if (::unlink(entry.path().c_str()) != 0 && errno != ENOENT) {
      throw ErrnoError("remove " + entry.path().string());
    }
  }
}

// A write takes milliseconds; a temporary this old is left over.
constexpr std::chrono::seconds kLeftOverAfter{60};

}  // namespace

Token StoredToken::ToToken() const {
  Token token;
  token.token_type = "Bearer";
  token.access_token = access_token;
  token.refresh_token = refresh_token;
  token.expiry = Time(std::chrono::nanoseconds(expiry));
  return token;
}

void StoredToken::SetFrom(const Token& token) {
  expiry =
      token.expiry
          ? std::chrono::duration_cast<std::chrono::nanoseconds>(token.expiry->time_since_epoch())
                .count()
          : std::numeric_limits<int64_t>::min();
  access_token = token.access_token;
  refresh_token = token.refresh_token;
}

StateFileError::StateFileError(std::filesystem::path path, const std::string& problem)
    : Error(path.string() + ": " + problem), path_(std::move(path)) {}

StateFileError::StateFileError(std::filesystem::path path, const std::exception& cause,
                               std::exception_ptr cause_ptr)
    : Error(cause.what(), std::move(cause_ptr)), path_(std::move(path)) {}

std::filesystem::path StateFilePath(const EnvLookup& env) {
  std::filesystem::path base;
  if (auto state = env("XDG_STATE_HOME"); state && !state->empty() && (*state)[0] == '/') {
    base = *state;
  } else if (auto home = env("HOME"); home && !home->empty()) {
    base = std::filesystem::path(*home) / ".local" / "state";
  } else {
    throw Error("neither $XDG_STATE_HOME nor $HOME are defined");
  }
  std::filesystem::path path = base / kRelativePath;
  MakeDirectories(path.parent_path());
  return path;
}

StoredToken ReadStateFile(const std::filesystem::path& path) {
  UniqueFd fd = OpenRegularFile(path);
  std::string text;
  try {
    text = ReadToEnd(fd.get(), path, kMaxSize);
  } catch (const std::exception& error) {
    throw StateFileError(path, error, std::current_exception());
  }
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& error) {
    // The mark, not the message: a message may quote the file's content.
    throw StateFileError(path, "not valid YAML (line " + std::to_string(error.mark.line + 1) + ")");
  }
  StoredToken values;
  if (root.IsNull()) return values;
  if (!root.IsMap()) throw StateFileError(path, "not a YAML mapping");
  values.access_token = Field<std::string>(path, root, "access_token", "");
  values.refresh_token = Field<std::string>(path, root, "refresh_token", "");
  values.id_token = Field<std::string>(path, root, "id_token", "");
  values.expiry = Field<int64_t>(path, root, "expiry", 0);
  values.open_browser = Field<bool>(path, root, "open_browser", false);
  return values;
}

void WriteStateFile(const std::filesystem::path& path, const StoredToken& values) {
  YAML::Emitter yaml;
  yaml << YAML::BeginMap;
  yaml << YAML::Key << "access_token" << YAML::Value << YAML::DoubleQuoted << values.access_token;
  yaml << YAML::Key << "expiry" << YAML::Value << values.expiry;
  yaml << YAML::Key << "id_token" << YAML::Value << YAML::DoubleQuoted << values.id_token;
  yaml << YAML::Key << "open_browser" << YAML::Value << values.open_browser;
  yaml << YAML::Key << "refresh_token" << YAML::Value << YAML::DoubleQuoted << values.refresh_token;
  yaml << YAML::EndMap;
  std::string text = std::string(yaml.c_str()) + "\n";

  Step("write " + path.string(), [&] {
    RemoveTemporaries(path, kLeftOverAfter);
    AtomicFile file(path, {.mode = 0600});
    file.Write(text);
    file.Commit();
  });
}

void RemoveStateFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw ErrnoError("remove " + path.string());
  RemoveTemporaries(path, std::chrono::seconds(0));
}

}  // namespace orvo::auth
