/*
 * Converts between protocol-buffer JSON and wire bytes for any type known at run time. Each call
 * builds an empty dynamic message from one shared factory and parses into it. Encoding throws
 * Error with the type's full name and the parser's reason. Decoding returns nullopt when either
 * the wire parse or the JSON printing fails.
 */
#include "testing/fakeplatform/codec.h"

#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>

#include "internal/error.h"

namespace orvo::fakeplatform {
namespace {

std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type) {
  // Thread-safe, and prototypes must outlive every message made from them.
  static google::protobuf::DynamicMessageFactory* factory =
      new google::protobuf::DynamicMessageFactory();
  return std::unique_ptr<google::protobuf::Message>(factory->GetPrototype(type)->New());
}

}  // namespace

std::string EncodeFromJson(const google::protobuf::Descriptor* type, std::string_view json) {
  std::unique_ptr<google::protobuf::Message> message = NewMessage(type);
  google::protobuf::util::JsonParseOptions options;
  // Unknown fields fail the parse. For example, {"state": "x"} for a HealthServiceCheckResponse
  // gives "invalid corvana.stellarch.common.HealthServiceCheckResponse: ...".
  options.ignore_unknown_fields = false;
  auto status = google::protobuf::util::JsonStringToMessage(
      google::protobuf::StringPiece(json.data(), json.size()), message.get(), options);
  if (!status.ok()) {
    throw Error("invalid " + type->full_name() + ": " + std::string(status.message()));
  }
  return message->SerializeAsString();
}

std::optional<std::string> DecodeToJson(const google::protobuf::Descriptor* type,
                                        const std::string& bytes) {
  std::unique_ptr<google::protobuf::Message> message = NewMessage(type);
  // Malformed wire bytes fail here. Empty bytes parse as a message with all fields at their
  // defaults.
  if (!message->ParseFromString(bytes)) return std::nullopt;
  std::string json;
  if (!google::protobuf::util::MessageToJsonString(*message, &json).ok()) return std::nullopt;
  return json;
}

}  // namespace orvo::fakeplatform
