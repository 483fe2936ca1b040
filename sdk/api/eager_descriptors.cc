// Linked into every program but the executable: their schemas are indexed at start-up, right
// after the generated files have recorded them (priority 102) and before other initialisers.
#include "sdk/api/deferred_descriptors.h"

namespace {

__attribute__((constructor(103))) void RegisterAtStart() { orvo::api::RegisterDescriptors(); }

}  // namespace
