// The rule kinds of validate/validate.proto, applied to one singular field.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/api/validation_error.h"

namespace orvo::api {

struct RuleFailure {
  std::string reason;
  FailurePtr cause;
};

// Every rule of `field` that `message` breaks, in the order of the rule schema. A repeated or map
// field, a field without rules and an unset proto3-optional field yield none.
std::vector<RuleFailure> CheckFieldRules(const google::protobuf::Message& message,
                                         const google::protobuf::FieldDescriptor& field);

// Unicode code points of UTF-8 text; each byte that starts no valid sequence counts as one.
std::size_t CountRunes(std::string_view text);

// Whether `text` is 8-4-4-4-12 hexadecimal digits joined by hyphens, and nothing else.
bool IsUuid(std::string_view text);

}  // namespace orvo::api
