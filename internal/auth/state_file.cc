#include "internal/auth/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "internal/write_all.h"

namespace orvo::auth {
namespace {

constexpr const char* kRelativePath = "orvo/auth_v2.yml";

std::string ErrnoText(int error) { return std::strerror(error); }

// Creates each missing directory of `dir` with mode 0700; existing ones are left as they are.
void MakeDirectories(const std::filesystem::path& dir) {
  std::filesystem::path current;
  for (const auto& part : dir) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) continue;
    throw Error("mkdir " + current.string() + ": " + ErrnoText(errno));
  }
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw Error("mkdir " + dir.string() + ": not a directory");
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

StateFileError::StateFileError(std::filesystem::path path, const std::string& cause)
    : Error(path.string() + ": " + cause), path_(std::move(path)) {}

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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StateFileError(path, "cannot open: " + ErrnoText(errno));
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      throw StateFileError(path, "cannot read: " + ErrnoText(error));
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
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

  auto fail = [&](const std::string& cause) {
    throw Error("write " + path.string() + ": " + cause);
  };
  std::string temporary = path.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) fail(ErrnoText(errno));
  auto discard = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(ErrnoText(error));
  };
  if (::fchmod(fd, 0600) != 0) discard(errno);
  if (!WriteAll(fd, text)) discard(errno);
  if (::fsync(fd) != 0) discard(errno);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(ErrnoText(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(ErrnoText(error));
  }
}

}  // namespace orvo::auth
