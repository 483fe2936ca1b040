// Protocol-buffer JSON of an API message, by protobuf's own printer: field names in lower camel
// case, 64-bit integers as quoted decimals, enums by name, timestamps in RFC 3339, and fields at
// their zero value (empty texts, empty lists, unset messages) left out.
#pragma once

#include <google/protobuf/message.h>

#include <ostream>
#include <string>

namespace orvo::output {

enum class JsonForm {
  // One line without blanks: what `rate-limit export` and `instance-data list` print.
  kCompact,
  // One member per line, indented: what info, list and create commands print.
  kMultiline,
};

// The JSON of `message`, without a line end. Registers the API's descriptors first, so that Any
// fields resolve in every program. Throws orvo::Error with the printer's message when it fails
// (an Any of a type no schema knows).
std::string ProtoJson(const google::protobuf::Message& message, JsonForm form);

// ProtoJson(message, form) and one line end.
void WriteProtoJson(std::ostream& out, const google::protobuf::Message& message, JsonForm form);

}  // namespace orvo::output
