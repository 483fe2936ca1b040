// The MySQL client's option file: how a password reaches the shell without showing in its
// command line or environment.
#pragma once

#include <string>

namespace orvo::docker {

// "[client]\npassword=\"...\"\n", the value quoted and escaped so that any text reads back.
std::string ClientOptionFile(const std::string& password);

}  // namespace orvo::docker
