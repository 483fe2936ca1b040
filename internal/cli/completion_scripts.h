// Shell scripts that complete a command line by asking the program's hidden `__complete`.
#pragma once

#include <string>

namespace orvo::cli {

std::string CompletionScript(const std::string& shell, const std::string& program);

}  // namespace orvo::cli
