// The engine client for a given endpoint, for callers (and tests) that do not take it from the
// process's environment.
#pragma once

#include <chrono>
#include <memory>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/endpoint.h"

namespace orvo::docker::engine {

// How long connecting to the engine, and then the TLS handshake, may each take.
inline constexpr std::chrono::milliseconds kDialLimit = std::chrono::seconds(30);

// Reads the TLS files of a TLS endpoint (throwing orvo::Error when one is unreadable); does not
// contact the engine.
std::unique_ptr<Client> NewClient(const Endpoint& endpoint,
                                  std::chrono::milliseconds dial_limit = kDialLimit);

}  // namespace orvo::docker::engine
