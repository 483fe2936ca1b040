#include "internal/command/opensearch/opensearch.h"

namespace orvo::command::opensearchcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("opensearch", "Manage OpenSearch clusters");
  return command;
}

}  // namespace orvo::command::opensearchcmd
