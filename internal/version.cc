/*
 * Exposes the build's version, commit and date as strings and joins them into the version line.
 */
#include "internal/version.h"

#include "orvo/builtin_settings.h"

namespace orvo {

const std::string Version = builtin::kVersion;
const std::string Commit = builtin::kCommit;
const std::string Date = builtin::kDate;

std::string VersionLine() {
  return "orvo version " + Version + " built on " + Date + " (" + Commit + ")\n";
}

}  // namespace orvo
