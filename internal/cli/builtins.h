// The parser's own commands: `help [command]`, `completion bash|zsh|fish`, and the hidden
// `__complete` that the completion scripts call back.
#pragma once

#include <string>
#include <vector>

namespace orvo::cli {

class Command;

void AddBuiltinCommands(Command& root);

// Candidates for the last word of `words` (the words after the program name), one
// "name\tdescription" line each.
std::vector<std::string> Complete(const Command& root, const std::vector<std::string>& words);

}  // namespace orvo::cli
