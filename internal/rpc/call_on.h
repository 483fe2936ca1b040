// One unary call on a connection through a stub made for it: the shape of every command that
// sends one request and reads one answer.
//
//   rpc::CallOn(config->Controlplane(), &VersionService::Stub::Archive, request);
//   auto found = rpc::CallOn(channel, &VersionService::Stub::Search, request,
//                            &VersionServiceSearchResponse::versions_size);
#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <memory>
#include <utility>

#include "internal/rpc/call.h"

namespace orvo::rpc {

// Call (call.h) with a fresh stub and client context; throws as Call does.
template <typename Stub, typename Request, typename Response, typename Count = detail::NoCount>
Response CallOn(const std::shared_ptr<::grpc::Channel>& channel,
                ::grpc::Status (Stub::*method)(::grpc::ClientContext*, const Request&, Response*),
                const Request& request, Count&& count = Count()) {
  Stub stub(channel);
  ::grpc::ClientContext context;
  return Call(stub, method, context, request, std::forward<Count>(count));
}

}  // namespace orvo::rpc
