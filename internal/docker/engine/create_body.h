// The JSON body of a container create request.
#pragma once

#include <string>

#include "internal/docker/engine/client.h"

namespace orvo::docker::engine {

// The engine's fields for `config`; the entry point, command and console size only when set.
// Each bound port is exposed too, as the engine expects of a published port.
std::string CreateBody(const ContainerConfig& config);

}  // namespace orvo::docker::engine
