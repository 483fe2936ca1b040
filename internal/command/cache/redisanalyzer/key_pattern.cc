/*
 * Compiles the shop-key expression with RE2 twice, in Latin-1: once whole, to accept or refuse a
 * key without capture groups, and once as its head alone, whose two named groups give the version
 * hash and the prefix. Match runs the whole pattern first and reads the groups from the head only
 * for keys it accepted. The constructor throws orvo::Error when either pattern fails to compile or
 * when a group is missing.
 */
#include "internal/command/cache/redisanalyzer/key_pattern.h"

#include <re2/re2.h>

#include <array>
#include <string>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

// The key pattern is the head followed by the tail.
constexpr std::string_view kHead = R"(^(?P<versionHash>[a-f0-9]{8})-(?P<prefix>[a-zA-Z0-9]{8}))";
constexpr std::string_view kTail =
    R"(.+:(?P<tags>\x01tags\x01)?(?P<key>[\.a-zA-Z-]+)(-[a-f0-9]{32})*$)";

// Returns the index RE2 gave a named group, and throws when the group is absent, so Match never
// reads an unchecked slot.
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

KeyPattern::KeyPattern()
    : pattern_(std::make_unique<re2::RE2>(std::string(kHead) + std::string(kTail), ByteOptions())),
      head_(std::make_unique<re2::RE2>(std::string(kHead), ByteOptions())) {
  for (const re2::RE2* compiled : {pattern_.get(), head_.get()}) {
    if (!compiled->ok()) throw Error("key pattern: " + compiled->error());
  }
  version_hash_group_ = Group(*head_, "versionHash");
  prefix_group_ = Group(*head_, "prefix");
}

KeyPattern::~KeyPattern() = default;

std::optional<KeyParts> KeyPattern::Match(std::string_view key) const {
  const re2::StringPiece text(key.data(), key.size());
  if (!pattern_->Match(text, 0, key.size(), re2::RE2::UNANCHORED, nullptr, 0)) return std::nullopt;
  // Group 0 is the whole match and the head's two named groups are 1 and 2, so three slots hold
  // both indices that the constructor looked up.
  constexpr int kGroups = 3;
  std::array<re2::StringPiece, kGroups> found;
  if (!head_->Match(text, 0, key.size(), re2::RE2::UNANCHORED, found.data(), kGroups)) {
    return std::nullopt;
  }
  auto view = [&](int group) { return std::string_view(found[group].data(), found[group].size()); };
  return KeyParts{view(version_hash_group_), view(prefix_group_)};
}

}  // namespace orvo::command::cachecmd::redisanalyzer
