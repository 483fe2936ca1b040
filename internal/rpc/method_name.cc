/*
 * Finds the one rpc whose request and response types match a given pair by walking the service
 * descriptors of the schema files, and formats it as "Service.Method". CollectMatches gathers
 * candidates from one file; MethodName tries the request's file first, the response's only if that
 * found nothing, then demands exactly one match.
 */
#include "internal/rpc/method_name.h"

#include <vector>

#include "internal/error.h"

namespace orvo::rpc {
namespace {

void CollectMatches(const google::protobuf::FileDescriptor* file,
                    const google::protobuf::Descriptor* request,
                    const google::protobuf::Descriptor* response,
                    std::vector<const google::protobuf::MethodDescriptor*>& matches) {
  for (int s = 0; s < file->service_count(); ++s) {
    const google::protobuf::ServiceDescriptor* service = file->service(s);
    for (int m = 0; m < service->method_count(); ++m) {
      const google::protobuf::MethodDescriptor* method = service->method(m);
      if (method->input_type() == request && method->output_type() == response) {
        matches.push_back(method);
      }
    }
  }
}

}  // namespace

std::string MethodName(const google::protobuf::Descriptor* request,
                       const google::protobuf::Descriptor* response) {
  std::vector<const google::protobuf::MethodDescriptor*> matches;
  CollectMatches(request->file(), request, response, matches);
  // Skipped when both types share a file, so no method is collected twice and mistaken for a
  // second match.
  if (matches.empty() && response->file() != request->file()) {
    CollectMatches(response->file(), request, response, matches);
  }
  if (matches.size() != 1) {
    throw Error("no single rpc takes " + request->full_name() + " and answers " +
                response->full_name());
  }
  return matches.front()->service()->name() + "." + matches.front()->name();
}

}  // namespace orvo::rpc
