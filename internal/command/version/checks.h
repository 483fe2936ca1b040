// The tests some lifecycle commands run on their flags before they connect.
#pragma once

#include <string>

#include "internal/error.h"

namespace orvo::command::versioncmd {

// Throws `error` when `value` is empty.
inline void RequireNonEmpty(const std::string& value, const char* error) {
  if (value.empty()) throw Error(error);
}

// The version first, so that its error wins when both are empty.
inline void CheckVersionAndOutpost(const std::string& version_id, const std::string& outpost_id) {
  RequireNonEmpty(version_id, "version ID is required");
  RequireNonEmpty(outpost_id, "outpost ID is required");
}

}  // namespace orvo::command::versioncmd
