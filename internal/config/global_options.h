// The root's persistent options as one value, read the same way by every command: a handler
// takes these from its Config and reads only its own flags from its command.
#pragma once

#include <string>

namespace orvo {

class Registry;

struct GlobalOptions {
  std::string env;       // "staging" unless set: staging, production, local
  std::string endpoint;  // host:port replacing every endpoint, or empty
  std::string output;    // "text" unless set
  std::string outpost;   // the outpost of outpost-level commands, or empty
  bool verbose = false;
  // A time layout for lists (output::FormatTime notation); only the environment sets it.
  std::string date_format;

  // Only the exact text "json" selects JSON; any other value means text.
  bool JsonOutput() const { return output == "json"; }
};

// The options as `registry` resolves them now (flag given, environment, default).
GlobalOptions ReadGlobalOptions(const Registry& registry);

}  // namespace orvo
