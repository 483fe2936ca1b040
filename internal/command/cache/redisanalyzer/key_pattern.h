// The shape of the keys of the platform's shop caches: an 8-character version hash, a hyphen,
// an 8-character instance prefix, and the rest of the key after them.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace re2 {
class RE2;
}

namespace orvo::command::cachecmd::redisanalyzer {

struct KeyParts {
  std::string_view version_hash;  // views into the key given
  std::string_view prefix;
};

class KeyPattern {
 public:
  KeyPattern();
  ~KeyPattern();

  // The version hash and the instance prefix of a key of the shops' shape; nothing for any
  // other key. Safe from several threads at once.
  std::optional<KeyParts> Match(std::string_view key) const;

 private:
  // The whole shape, matched without groups (the fast way), and its two leading groups alone,
  // which the whole shape fixes, to read them.
  std::unique_ptr<re2::RE2> pattern_;
  std::unique_ptr<re2::RE2> head_;
  int version_hash_group_ = 0;
  int prefix_group_ = 0;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
