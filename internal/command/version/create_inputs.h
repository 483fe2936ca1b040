// What `version create` reads from its flags before it connects: the inline dependency list,
// the version files text and the pull-request reference.
#pragma once

#include <string>
#include <vector>

#include "sdk/api/controlplane/v202310/version.pb.h"

namespace orvo::command::versioncmd {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The dependencies of a JSON array of objects with the keys "name", "version" and "reference"
// (matched without letter case; other keys ignored), in array order; JSON null means none.
// Throws orvo::Error with the decoder's reason, or "incomplete dependency at pos %d. missing
// name|version|reference" for the first entry lacking one (a null entry lacks all three).
std::vector<cp::Dependency> ToProtoDependencies(const std::string& text);

// The whole file, unchanged; throws orvo::Error with the file system's reason.
std::string ParseFilesFile(const std::string& path);

// Whether `reference` reads organisation/repository#number, the number without a leading zero.
bool IsGithubPrRef(const std::string& reference);

}  // namespace orvo::command::versioncmd
