// Makes sure an image is on the local engine, pulling it with a bar per layer when it is not.
#pragma once

#include <ostream>
#include <string>

#include "internal/docker/engine/client.h"

namespace orvo::docker {

// Returns once the image is present. The pull's progress goes to `out`.
// Throws "failed to inspect image: ...", "failed to pull image: ..." (also for a failure the
// engine reports inside the stream) and "error decoding image pull progress: ...".
void EnsureImageExistsWithProgress(engine::Client& client, const std::string& reference,
                                   std::ostream& out);

}  // namespace orvo::docker
