/*
 * Builds the `reindex` command from its name and one-line summary alone.
 */
#include "internal/command/reindex.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewReindexCommand() {
  return std::make_unique<cli::Command>("reindex", "Reindex search indices for specified domains");
}

}  // namespace orvo::command
