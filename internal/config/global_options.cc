/*
 * Reads each root option from the registry under its flag key into one GlobalOptions value, using
 * the registry's resolution order at the time of the call.
 */
#include "internal/config/global_options.h"

#include "internal/registry.h"

namespace orvo {

GlobalOptions ReadGlobalOptions(const Registry& registry) {
  return {.env = registry.GetString("env"),
          .endpoint = registry.GetString("endpoint"),
          .output = registry.GetString("output"),
          .outpost = registry.GetString("outpost"),
          .verbose = registry.GetBool("verbose"),
          .date_format = registry.GetString("date-format")};
}

}  // namespace orvo
