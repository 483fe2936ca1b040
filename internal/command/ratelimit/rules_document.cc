/*
 * Turns the text of a rules document into RateLimitRule messages. DecodeRules parses the whole
 * text under a depth bound, refuses anything but a non-empty array, and hands each element to
 * DecodeRule. DecodeRule first walks the element with CheckLists, so that a lone value where the
 * rule's descriptor declares a list fails. It then lets protobuf's JSON reader fill the message
 * with unknown members refused. Failures raised here come out as orvo::Error with one of three
 * message prefixes.
 */
#include "internal/command/ratelimit/rules_document.h"

#include <google/protobuf/util/json_util.h>

#include <nlohmann/json.hpp>
#include <string>

#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::command::ratelimitcmd {
namespace {

// Protobuf's reader takes a lone value for a list; a document of other tools never holds one.
void CheckLists(const nlohmann::json& object, const google::protobuf::Descriptor& type) {
  // Strings, numbers and null elements are left to the protobuf reader, which refuses them
  // wherever a message is expected.
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    const google::protobuf::FieldDescriptor* field = type.FindFieldByName(key);
    // A key may be the proto name (created_at) or the camel-case JSON name (createdAt); both forms
    // are looked up.
    if (field == nullptr) field = type.FindFieldByCamelcaseName(key);
    if (field == nullptr || value.is_null()) continue;  // the reader judges these
    // For example, {"identifiers": "host"} fails here with "identifiers: a list expected" instead
    // of being read as a one-item list.
    if (field->is_repeated() && !value.is_array()) {
      throw Error("failed unmarshal rule: " + key + ": a list expected");
    }
    if (field->message_type() == nullptr) continue;
    // A single message field is wrapped in a one-element array, so both shapes recurse the same
    // way into nested messages such as conditions.
    for (const nlohmann::json& item :
         field->is_repeated() ? value : nlohmann::json::array({value})) {
      CheckLists(item, *field->message_type());
    }
  }
}

cp::RateLimitRule DecodeRule(const nlohmann::json& element) {
  CheckLists(element, *cp::RateLimitRule::descriptor());
  cp::RateLimitRule rule;
  google::protobuf::util::JsonParseOptions strict;
  // Unknown members such as "idd" fail the rule instead of being skipped.
  strict.ignore_unknown_fields = false;
  auto status = google::protobuf::util::JsonStringToMessage(element.dump(), &rule, strict);
  if (!status.ok()) throw Error("failed unmarshal rule: " + std::string(status.message()));
  return rule;
}

}  // namespace

std::vector<cp::RateLimitRule> DecodeRules(std::string_view text) {
  std::string problem;
  // Bounded: writing an element back out for the protobuf reader recurses once per level.
  const nlohmann::json document = encoding::ParseJson(text, &problem);
  if (document.is_discarded()) throw Error("failed unmarshal input: " + problem);
  if (document.is_null()) throw Error("no rules found in input");
  if (!document.is_array()) {
    throw Error(std::string("failed unmarshal input: a JSON array of rules expected, not ") +
                (document.is_object() ? "an object" : "a single value"));
  }
  if (document.empty()) throw Error("no rules found in input");
  std::vector<cp::RateLimitRule> rules;
  for (const nlohmann::json& element : document) rules.push_back(DecodeRule(element));
  return rules;
}

}  // namespace orvo::command::ratelimitcmd
