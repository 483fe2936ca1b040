#include "internal/command/run_main.h"

#include <exception>
#include <ostream>

#include "internal/command/root.h"

namespace orvo::command {

int RunMain(cli::Command& root, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  try {
    Execute(root, args, out, err);
  } catch (const std::exception& error) {
    out.flush();
    err << "Error: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orvo::command
