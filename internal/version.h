// The build's version values, set when the program is built (see cmake/settings.cmake).
#pragma once

#include <string>

namespace orvo {

extern const std::string Version;
extern const std::string Commit;
extern const std::string Date;

// "orvo version %s built on %s (%s)\n" with Version, Date and Commit.
std::string VersionLine();

}  // namespace orvo
