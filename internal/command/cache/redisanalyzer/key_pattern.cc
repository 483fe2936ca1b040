#include "internal/command/cache/redisanalyzer/key_pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

constexpr const char* kPattern =
    R"(^(?P<versionHash>[a-f0-9]{8})-(?P<prefix>[a-zA-Z0-9]{8}).+:(?P<tags>\x01tags\x01)?)"
    R"((?P<key>[\.a-zA-Z-]+)(-[a-f0-9]{32})*$)";

int Group(const re2::RE2& pattern, const std::string& name) {
  const auto& groups = pattern.NamedCapturingGroups();
  auto found = groups.find(name);
  if (found == groups.end()) throw Error("key pattern: no group " + name);
  return found->second;
}

// Keys are bytes: any byte but a newline is one character to the pattern, whether or not the
// key is valid UTF-8.
re2::RE2::Options ByteOptions() {
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingLatin1);
  return options;
}

}  // namespace

KeyPattern::KeyPattern() : pattern_(std::make_unique<re2::RE2>(kPattern, ByteOptions())) {
  if (!pattern_->ok()) throw Error("key pattern: " + pattern_->error());
  version_hash_group_ = Group(*pattern_, "versionHash");
  prefix_group_ = Group(*pattern_, "prefix");
}

KeyPattern::~KeyPattern() = default;

std::optional<KeyParts> KeyPattern::Match(std::string_view key) const {
  // Only the groups up to the last one read are asked for: fewer groups, faster matching.
  constexpr int kMaxGroups = 8;
  const int groups = std::max(version_hash_group_, prefix_group_) + 1;
  std::array<re2::StringPiece, kMaxGroups> found;
  if (groups > kMaxGroups ||
      !pattern_->Match(re2::StringPiece(key.data(), key.size()), 0, key.size(),
                       re2::RE2::UNANCHORED, found.data(), groups)) {
    return std::nullopt;
  }
  auto view = [&](int group) { return std::string_view(found[group].data(), found[group].size()); };
  return KeyParts{view(version_hash_group_), view(prefix_group_)};
}

}  // namespace orvo::command::cachecmd::redisanalyzer
