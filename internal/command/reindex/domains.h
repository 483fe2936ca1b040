// The search domains that `reindex` knows: which side indexes each, and the call that asks it to.
#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::command::reindexcmd {

// Sends one empty Reindex request of a domain's service on `channel`.
using ReindexCall =
    std::function<void(const std::shared_ptr<::grpc::Channel>& channel, ::grpc::ClientContext&)>;

struct Domain {
  std::string_view name;
  // Indexed by every outpost rather than by the control plane.
  bool per_outpost;
  // What starts the lines of an outpost domain, such as "- Cache:".
  std::string_view label;
  ReindexCall reindex;
};

// The ten domains, in the order a run without `domain` takes them.
const std::vector<Domain>& Domains();

// The domain called exactly `name` (case-sensitive), or nullptr.
const Domain* FindDomain(std::string_view name);

}  // namespace orvo::command::reindexcmd
