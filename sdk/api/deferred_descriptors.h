// Generated files hand their descriptor tables to DeferredDescriptorsRunner (the code generator
// renames protobuf's runner to it), which only records them. RegisterDescriptors indexes them
// all in the generated pool, as protobuf's runner would have at start-up: the executable does it
// before running a command, so `--version` and help skip the work; every other program does it
// at start-up (eager_descriptors.cc).
#pragma once

#include <google/protobuf/generated_message_reflection.h>

namespace google::protobuf::internal {

struct DeferredDescriptorsRunner {
  explicit DeferredDescriptorsRunner(const DescriptorTable* table);
};

}  // namespace google::protobuf::internal

namespace orvo::api {

// Indexes every recorded file in the generated pool, once; thread-safe. A message's own
// descriptor is usable without it, since first use registers its file; lookups by name in the
// generated pool (JSON of Any fields among them) need it.
void RegisterDescriptors();

}  // namespace orvo::api
