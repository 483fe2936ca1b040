// Message validation against the field rules of the schema (the `validate.rules` field option
// of validate/validate.proto). One reflection-based engine serves every generated message; the
// generated classes expose it as their Validate() and ValidateAll() members.
//
// Fields are visited in declaration order. For each singular field its rules run first (string
// min_len in code points, uuid with or without ignore_empty, enum defined_only and in, message
// required), then every embedded message is validated in the same mode: a singular field once,
// a list element by element ("Items[0]"), a map value by value in ascending byte order of the
// keys ("Buckets[a]"). A nested failure is reported as "embedded message failed validation" with
// the nested error as cause. Types of google.protobuf have no check and are not entered.
#pragma once

#include <google/protobuf/message.h>

#include <memory>

#include "sdk/api/validation_error.h"

namespace orvo::api {

// Null when every rule holds; otherwise the first violation.
ViolationPtr Validate(const google::protobuf::Message& message);
// Null when every rule holds; otherwise every violation in the order found.
std::shared_ptr<const MultiError> ValidateAll(const google::protobuf::Message& message);

// An absent message passes.
ViolationPtr Validate(const google::protobuf::Message* message);
std::shared_ptr<const MultiError> ValidateAll(const google::protobuf::Message* message);

}  // namespace orvo::api
