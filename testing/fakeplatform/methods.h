// The rpcs the fake serves: every method of every service linked into the process.
#pragma once

#include <google/protobuf/descriptor.h>

#include <string_view>

namespace orvo::fakeplatform {

// The method of the wire path "/package.Service/Method" in the process's generated descriptor
// pool, or null.
const google::protobuf::MethodDescriptor* FindMethod(std::string_view path);

}  // namespace orvo::fakeplatform
