// The changelog of a version: the Markdown files of one directory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/api/controlplane/v202310/version.pb.h"

namespace orvo::command::versioncmd {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Whether a name's extension, from its last dot on, is exactly ".md" (".md" alone counts).
bool IsMarkdownName(const std::string& name);

// One item per Markdown file of `dir` that is no directory, in name order byte by byte: its name
// and its whole content. Writes "- <name>" to `out` for each file once it has been read. Throws
// orvo::Error: "directory <dir> does not exist", the listing's error, or "could not read file
// <name>: <reason>".
std::vector<cp::ChangelogItem> ReadChangelog(const std::string& dir, std::ostream& out);

}  // namespace orvo::command::versioncmd
