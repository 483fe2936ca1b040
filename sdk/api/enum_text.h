// Text form of enum values: the value's name as the schema declares it, or the number in decimal
// for a number that the enum does not declare (where the generated _Name() gives empty text).
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_enum_reflection.h>

#include <string>
#include <type_traits>

namespace orvo::api {

std::string EnumText(const google::protobuf::EnumDescriptor& type, int number);

// For a generated enum type: EnumText(corvana::stellarch::search::SORT_ORDER_DESC).
template <typename E>
requires std::is_enum_v<E> std::string EnumText(E value) {
  return EnumText(*google::protobuf::GetEnumDescriptor<E>(), static_cast<int>(value));
}

}  // namespace orvo::api
