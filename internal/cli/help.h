// Help text of a command, with its subcommands grouped under their group titles.
#pragma once

#include <string>

namespace orvo::cli {

class Command;

std::string HelpText(const Command& command);
std::string UsageText(const Command& command);

}  // namespace orvo::cli
