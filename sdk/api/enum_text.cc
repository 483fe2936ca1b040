/*
 * Gives an enum value's name, or its decimal number when the type has no such value.
 */
#include "sdk/api/enum_text.h"

namespace orvo::api {

std::string EnumText(const google::protobuf::EnumDescriptor& type, int number) {
  const google::protobuf::EnumValueDescriptor* value = type.FindValueByNumber(number);
  return value != nullptr ? value->name() : std::to_string(number);
}

}  // namespace orvo::api
