/*
 * Records each generated file's descriptor table as its static initialiser runs;
 * RegisterDescriptors later hands all recorded tables, once, to protobuf's AddDescriptorsRunner.
 */
#include "sdk/api/deferred_descriptors.h"

#include <mutex>
#include <vector>

namespace {

// Filled by static initialisers, before main.
std::vector<const google::protobuf::internal::DescriptorTable*>& Recorded() {
  // A function-local static exists from its first call, whatever order the generated files'
  // initialisers run in.
  static std::vector<const google::protobuf::internal::DescriptorTable*> tables;
  return tables;
}

}  // namespace

namespace google::protobuf::internal {

DeferredDescriptorsRunner::DeferredDescriptorsRunner(const DescriptorTable* table) {
  Recorded().push_back(table);
}

}  // namespace google::protobuf::internal

namespace orvo::api {

void RegisterDescriptors() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const auto* table : Recorded()) google::protobuf::internal::AddDescriptorsRunner{table};
  });
}

}  // namespace orvo::api
