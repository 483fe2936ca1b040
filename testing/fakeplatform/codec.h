// Messages of any linked type as protocol-buffer JSON and wire bytes, through dynamic messages.
#pragma once

#include <google/protobuf/descriptor.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvo::fakeplatform {

// The wire bytes of the `type` message that `json` (protocol-buffer JSON) gives. Throws
// orvo::Error with the parser's reason; unknown fields are refused.
std::string EncodeFromJson(const google::protobuf::Descriptor* type, std::string_view json);

// The protocol-buffer JSON of `bytes` read as a `type` message, or nothing when they do not parse.
std::optional<std::string> DecodeToJson(const google::protobuf::Descriptor* type,
                                        const std::string& bytes);

}  // namespace orvo::fakeplatform
