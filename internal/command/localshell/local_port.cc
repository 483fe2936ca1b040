/*
 * Chooses the local end of a shell: the fixed port given, or a free port when "random-port" is
 * set.
 */
#include "internal/command/localshell/local_port.h"

#include "internal/error.h"
#include "internal/utils/port.h"

namespace orvo::command::localshell {

std::string LocalPort(cli::Context& ctx, const char* fixed) {
  if (!ctx.GetBool("random-port")) return fixed;
  return Step("get free port", [] { return utils::GetFreePort(); });
}

}  // namespace orvo::command::localshell
