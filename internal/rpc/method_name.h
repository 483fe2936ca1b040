// The short name of an rpc as log records show it.
#pragma once

#include <google/protobuf/descriptor.h>

#include <string>

namespace orvo::rpc {

// "Service.Method" of the one rpc that takes `request` and answers `response`, looked up among
// the services of the request's schema file, then of the response's. Throws orvo::Error when no
// rpc, or more than one, matches: a client built for messages that no service pairs.
std::string MethodName(const google::protobuf::Descriptor* request,
                       const google::protobuf::Descriptor* response);

}  // namespace orvo::rpc
