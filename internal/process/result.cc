/*
 * Formats how a run ended for error messages: an exit status, or the signal's description with its
 * first letter lowered.
 */
#include <string.h>

#include "internal/ascii.h"
#include "internal/error.h"
#include "internal/process/process.h"

namespace orvo::process {

std::string Result::Status() const {
  if (signal == 0) return "exit status " + std::to_string(exit_code);
  const char* description = sigdescr_np(signal);
  // Without a description from sigdescr_np, the number stands in, e.g. "signal: signal 64".
  std::string name = description ? description : "signal " + std::to_string(signal);
  if (!name.empty()) name[0] = AsciiLower(name[0]);
  return "signal: " + name;
}

void Result::Check() const {
  if (!Succeeded()) throw Error(Status());
}

}  // namespace orvo::process
