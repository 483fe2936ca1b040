// Names under which validation reports messages and fields: those of the generated code.
#pragma once

#include <google/protobuf/descriptor.h>

#include <string>
#include <string_view>

namespace orvo::api {

// The field's member name in upper camel case: "doc_count" -> "DocCount", "s3_prefix" ->
// "S3Prefix". An underscore is dropped and the letter after it, or after a digit, is upper case.
std::string MemberName(std::string_view field_name);

// The generated class name of a message type: its name within the package, nesting levels joined
// by '_' ("AggregationResult", "Instance_EnvVarsEntry").
std::string TypeName(const google::protobuf::Descriptor& message);

}  // namespace orvo::api
