/*
 * Maps a wire path to its method in the generated descriptor pool, so only services linked into
 * the binary are found.
 */
#include "testing/fakeplatform/methods.h"

#include <string>

namespace orvo::fakeplatform {

const google::protobuf::MethodDescriptor* FindMethod(std::string_view path) {
  // "/a.B/C" splits at the first slash after the leading one into service "a.B" and method "C";
  // "/a.B" has no second slash and gives null.
  if (path.size() < 2 || path.front() != '/') return nullptr;
  path.remove_prefix(1);
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) return nullptr;
  const google::protobuf::ServiceDescriptor* service =
      google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
          std::string(path.substr(0, slash)));
  if (service == nullptr) return nullptr;
  return service->FindMethodByName(std::string(path.substr(slash + 1)));
}

}  // namespace orvo::fakeplatform
