#include "internal/output/proto_json.h"

#include <google/protobuf/util/json_util.h>

#include "internal/error.h"
#include "sdk/api/deferred_descriptors.h"

namespace orvo::output {

std::string ProtoJson(const google::protobuf::Message& message, JsonForm form) {
  // The executable indexes the schemas lazily; the printer looks Any types up by name.
  api::RegisterDescriptors();
  google::protobuf::util::JsonPrintOptions options;
  options.add_whitespace = form == JsonForm::kMultiline;
  std::string json;
  const auto status = google::protobuf::util::MessageToJsonString(message, &json, options);
  if (!status.ok()) throw Error(std::string(status.message()));
  // The multi-line form ends in a line end of its own; callers decide about line ends.
  if (!json.empty() && json.back() == '\n') json.pop_back();
  return json;
}

void WriteProtoJson(std::ostream& out, const google::protobuf::Message& message, JsonForm form) {
  out << ProtoJson(message, form) << '\n';
}

}  // namespace orvo::output
