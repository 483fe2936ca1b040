#include "internal/command/run_main.h"

#include <exception>
#include <ostream>

#include "internal/command/root.h"
#include "internal/encoding/quote.h"

namespace orvo::command {

int RunMain(cli::Command& root, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  try {
    Execute(root, args, out, err);
  } catch (const std::exception& error) {
    out.flush();
    // Errors carry the platform's and other peers' messages: their control characters are shown
    // escaped instead of reaching the terminal.
    err << "Error: " << encoding::EscapeControls(error.what()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orvo::command
