#include "internal/command/ratelimit/rules_document.h"

#include <google/protobuf/util/json_util.h>

#include <nlohmann/json.hpp>
#include <string>

#include "internal/error.h"

namespace orvo::command::ratelimitcmd {
namespace {

// The parser's text without its "[json.exception.parse_error.101] " tag.
std::string ParseProblem(const nlohmann::json::exception& error) {
  std::string text = error.what();
  if (size_t end = text.find("] ");
      text.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
    text.erase(0, end + 2);
  }
  return text;
}

// Protobuf's reader takes a lone value for a list; a document of other tools never holds one.
void CheckLists(const nlohmann::json& object, const google::protobuf::Descriptor& type) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    const google::protobuf::FieldDescriptor* field = type.FindFieldByName(key);
    if (field == nullptr) field = type.FindFieldByCamelcaseName(key);
    if (field == nullptr || value.is_null()) continue;  // the reader judges these
    if (field->is_repeated() && !value.is_array()) {
      throw Error("failed unmarshal rule: " + key + ": a list expected");
    }
    if (field->message_type() == nullptr) continue;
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
  strict.ignore_unknown_fields = false;
  auto status = google::protobuf::util::JsonStringToMessage(element.dump(), &rule, strict);
  if (!status.ok()) throw Error("failed unmarshal rule: " + std::string(status.message()));
  return rule;
}

// The deepest nesting of arrays and objects a document may have. A rule is three levels deep
// inside the document; writing an element back out for the protobuf reader recurses once per
// level, so a document of thousands of levels would overflow the stack.
constexpr int kMaxDepth = 64;

struct TooDeep {};

}  // namespace

std::vector<cp::RateLimitRule> DecodeRules(std::string_view text) {
  nlohmann::json document;
  // The depth the parser reports is that of the container around the value: 0 for the
  // document itself, which is one level.
  auto bounded = [](int depth, nlohmann::json::parse_event_t event, const nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::array_start ||
                       event == nlohmann::json::parse_event_t::object_start;
    if (opens && depth >= kMaxDepth) throw TooDeep{};
    return true;
  };
  try {
    document = nlohmann::json::parse(text, bounded);
  } catch (const TooDeep&) {
    throw Error("failed unmarshal input: nested deeper than " + std::to_string(kMaxDepth) +
                " levels");
  } catch (const nlohmann::json::exception& error) {
    throw Error("failed unmarshal input: " + ParseProblem(error));
  }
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
