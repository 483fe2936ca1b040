#include "internal/aws/shared_config.h"

#include <cctype>
#include <cerrno>
#include <sstream>

#include "internal/ascii.h"
#include "internal/aws/encoding.h"
#include "internal/error.h"
#include "internal/read_file.h"

namespace orvo::aws {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The profile a section header names, or nothing for a section that is no profile.
std::optional<std::string> ProfileOfSection(std::string_view section, SharedFileKind kind) {
  if (kind == SharedFileKind::kCredentials) return std::string(section);
  if (section == "default") return std::string(section);
  constexpr std::string_view kPrefix = "profile";
  if (section.starts_with(kPrefix) && section.size() > kPrefix.size() &&
      std::isspace(static_cast<unsigned char>(section[kPrefix.size()]))) {
    std::string_view name = Trim(section.substr(kPrefix.size()));
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

// A shared configuration file holds a few profiles; anything far larger is no such file.
constexpr size_t kMaxFileSize = 16 << 20;

// Empty for a file that does not exist.
std::string ReadFileIfPresent(const std::string& path) {
  if (path.empty()) return {};
  try {
    return ReadWholeFile(path, kMaxFileSize);
  } catch (const ErrnoError& error) {
    if (error.code() == ENOENT) return {};
    throw;
  }
}

}  // namespace

std::map<std::string, Profile> ParseSharedFile(std::string_view text, SharedFileKind kind) {
  std::map<std::string, Profile> profiles;
  Profile* current = nullptr;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t end = line.find(']');
      current = nullptr;
      if (end == std::string_view::npos) continue;
      if (auto name = ProfileOfSection(Trim(line.substr(1, end - 1)), kind)) {
        current = &profiles[*name];
      }
      continue;
    }
    if (current == nullptr || std::isspace(static_cast<unsigned char>(raw.front()))) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key = AsciiLower(Trim(line.substr(0, equals)));
    if (!key.empty()) (*current)[key] = std::string(Trim(line.substr(equals + 1)));
  }
  return profiles;
}

std::optional<Profile> LoadProfile(const std::string& name, const std::string& config_path,
                                   const std::string& credentials_path) {
  auto config = ParseSharedFile(ReadFileIfPresent(config_path), SharedFileKind::kConfig);
  auto credentials =
      ParseSharedFile(ReadFileIfPresent(credentials_path), SharedFileKind::kCredentials);
  auto from_config = config.find(name);
  auto from_credentials = credentials.find(name);
  if (from_config == config.end() && from_credentials == credentials.end()) return std::nullopt;
  Profile merged;
  if (from_config != config.end()) merged = from_config->second;
  if (from_credentials != credentials.end()) {
    for (const auto& [key, value] : from_credentials->second) merged[key] = value;
  }
  return merged;
}

}  // namespace orvo::aws
