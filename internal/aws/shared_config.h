// The vendor's shared config and credentials files: INI text with one section per profile.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::aws {

// The settings of one profile, names in lower case ("region", "aws_access_key_id").
using Profile = std::map<std::string, std::string>;

enum class SharedFileKind {
  kConfig,       // sections "[default]" and "[profile NAME]"; other kinds of section are skipped
  kCredentials,  // sections "[NAME]"
};

// Profiles by name. Lines starting with '#' or ';' are comments; a value runs to the end of its
// line (no inline comments); indented lines are sub-settings of the key above and are skipped;
// a later value of a name, also in a repeated section, wins.
std::map<std::string, Profile> ParseSharedFile(std::string_view text, SharedFileKind kind);

// The named profile from the two files, the credentials file's values winning over the config
// file's; nothing when neither file has the profile. A missing file counts as empty; an
// unreadable one throws orvo::Error naming its path.
std::optional<Profile> LoadProfile(const std::string& name, const std::string& config_path,
                                   const std::string& credentials_path);

}  // namespace orvo::aws
