// Image references and container ids as they go into the engine's request paths.
#pragma once

#include <string>

namespace orvo::docker::engine {

struct PullTarget {
  std::string image;  // fromImage: the repository, with its registry host:port if any
  std::string tag;    // a tag, or a digest ("sha256:..."); "latest" when the reference has none
};

// Splits "[host[:port]/]path[:tag][@digest]"; a digest wins over a tag.
PullTarget SplitReference(const std::string& reference);

// `reference` when it is made of letters, digits and "._-:/@" only, with no "." or ".." between
// slashes, so it cannot change a request's path or query; else throws orvo::Error.
const std::string& CheckReference(const std::string& reference);
// `id` when it is a container id or name (letters, digits and "._-", not "." or ".."); else
// throws orvo::Error.
const std::string& CheckContainerId(const std::string& id);

}  // namespace orvo::docker::engine
