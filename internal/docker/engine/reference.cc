#include "internal/docker/engine/reference.h"

#include <cctype>
#include <string_view>

#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

// True when a "/"-separated part of `text` is "." or "..", which would move the request's path.
bool HasDotSegment(std::string_view text) {
  while (true) {
    size_t slash = text.find('/');
    std::string_view segment = text.substr(0, slash);
    if (segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    text.remove_prefix(slash + 1);
  }
}

const std::string& CheckCharacters(const std::string& text, std::string_view punctuation,
                                   const char* what) {
  bool valid = !text.empty() && !HasDotSegment(text);
  for (unsigned char c : text) {
    valid =
        valid && (std::isalnum(c) || punctuation.find(static_cast<char>(c)) != punctuation.npos);
  }
  if (!valid) throw Error(std::string("invalid ") + what + " " + encoding::Quote(text));
  return text;
}

}  // namespace

PullTarget SplitReference(const std::string& reference) {
  size_t at = reference.find('@');
  std::string name = reference.substr(0, at);
  // A colon after the last slash starts a tag; one before it belongs to a registry's port.
  size_t slash = name.rfind('/');
  size_t colon = name.rfind(':');
  bool tagged = colon != std::string::npos && (slash == std::string::npos || colon > slash);
  PullTarget target{tagged ? name.substr(0, colon) : name, tagged ? name.substr(colon + 1) : ""};
  if (at != std::string::npos) target.tag = reference.substr(at + 1);
  if (target.tag.empty()) target.tag = "latest";
  return target;
}

const std::string& CheckReference(const std::string& reference) {
  return CheckCharacters(reference, "._-:/@", "image reference");
}

const std::string& CheckContainerId(const std::string& id) {
  return CheckCharacters(id, "._-", "container id");
}

}  // namespace orvo::docker::engine
