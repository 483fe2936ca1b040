/*
 * Validate and ValidateAll both run one recursive walker, Pass, which reads a message through
 * reflection. Run visits the fields in declaration order. RunField first records the field's own
 * rule failures from CheckFieldRules, then, for message fields, takes the present embedded
 * messages from Embedded and validates each through Nested, which calls Run again. The flag `all_`
 * is set once per top-level call and is the walker's only state, so every level of the tree runs
 * in the same mode. Map values are visited in the order of their keys, which MapKey defines.
 */
#include "sdk/api/validation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sdk/api/field_rules.h"
#include "sdk/api/naming.h"

namespace orvo::api {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Every nested failure gets this reason, whatever the nested violation was, and the tests compare
// against this exact text.
constexpr char kEmbeddedReason[] = "embedded message failed validation";

// One validation pass over a message tree. Without `all` it stops at the first violation.
class Pass {
 public:
  explicit Pass(bool all) : all_(all) {}

  // The violations of `message` itself (nested ones stand in their causes).
  std::vector<ViolationPtr> Run(const Message& message) const {
    // Each level of the tree has its own vector; the violations of a nested message come back from
    // Nested as one cause, not as entries here.
    std::vector<ViolationPtr> found;
    const google::protobuf::Descriptor& type = *message.GetDescriptor();
    const std::string name = TypeName(type);
    for (int i = 0; i < type.field_count(); ++i) {
      // RunField returns false only in first mode after a violation, so `found` then holds exactly
      // that one violation.
      if (!RunField(message, *type.field(i), name, found)) break;
    }
    return found;
  }

 private:
  // False once the pass must stop.
  bool RunField(const Message& message, const FieldDescriptor& field, const std::string& name,
                std::vector<ViolationPtr>& found) const {
    // The tests expect paths such as "InstanceId" for the field set by set_instance_id, and list
    // and map paths extend this segment.
    const std::string member = MemberName(field.name());
    // A field's rules run before its embedded messages are entered, so an absent required message
    // reports "value is required" and Embedded then finds nothing in it.
    for (RuleFailure& failure : CheckFieldRules(message, field)) {
      found.push_back(std::make_shared<ValidationError>(name, member, std::move(failure.reason),
                                                        std::move(failure.cause)));
      // In first mode this skips the field's remaining rules, its nested walk and every later
      // field.
      if (!all_) return false;
    }
    if (field.cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return true;
    for (auto& [path, nested] : Embedded(message, field, member)) {
      if (FailurePtr cause = Nested(*nested)) {
        found.push_back(std::make_shared<ValidationError>(name, path, kEmbeddedReason, cause));
        if (!all_) return false;
      }
    }
    return true;
  }

  // The nested message's own error in this pass's mode, or null.
  FailurePtr Nested(const Message& nested) const {
    // Well-known types such as Timestamp carry no check of their own.
    if (nested.GetDescriptor()->file()->package() == "google.protobuf") return nullptr;
    std::vector<ViolationPtr> found = Run(nested);
    if (found.empty()) return nullptr;
    // In first mode the cause is the nested ValidationError itself, so chains read error by error;
    // in all mode the whole nested list becomes one MultiError cause.
    if (!all_) return found.front();
    return std::make_shared<MultiError>(std::move(found));
  }

  // The present messages that `field` holds, each with its field path, in visiting order.
  static std::vector<std::pair<std::string, const Message*>> Embedded(const Message& message,
                                                                      const FieldDescriptor& field,
                                                                      const std::string& member) {
    const Reflection& reflection = *message.GetReflection();
    std::vector<std::pair<std::string, const Message*>> embedded;
    // Only a set singular message is entered; whether an unset one is allowed is left to the
    // rules.
    if (!field.is_repeated()) {
      if (reflection.HasField(message, &field)) {
        embedded.emplace_back(member, &reflection.GetMessage(message, &field));
      }
      return embedded;
    }
    // Reflection stores a map as a repeated field of entry messages, so this is the entry count
    // for maps and the element count for lists.
    const int size = reflection.FieldSize(message, &field);
    if (!field.is_map()) {
      for (int i = 0; i < size; ++i) {
        embedded.emplace_back(member + "[" + std::to_string(i) + "]",
                              &reflection.GetRepeatedMessage(message, &field, i));
      }
      return embedded;
    }
    const FieldDescriptor& value = *field.message_type()->map_value();
    // A map with scalar values has nothing to enter.
    if (value.cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return embedded;
    std::vector<std::pair<MapKey, const Message*>> entries;
    for (int i = 0; i < size; ++i) {
      const Message& entry = reflection.GetRepeatedMessage(message, &field, i);
      // Entries come in storage order, which is not key order, so they are collected and sorted
      // before any path is produced.
      entries.emplace_back(KeyOf(entry), &entry.GetReflection()->GetMessage(entry, &value));
    }
    // With this ordering, keys "b", "B" and "a" are visited as B, a, b, and int keys 10, -1 and 9
    // as -1, 9, 10.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, nested] : entries) {
      embedded.emplace_back(member + "[" + key.text + "]", nested);
    }
    return embedded;
  }

  // A map key as text, ordered by bytes for text keys and by value for number keys.
  struct MapKey {
    std::string text;
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    // Within one map only one of the two numbers is ever set and the other stays zero, so number
    // keys compare by value; string keys have both numbers zero and fall through to a byte-wise
    // text comparison. A bool key orders false before true.
    bool operator<(const MapKey& other) const {
      return std::tie(signed_value, unsigned_value, text) <
             std::tie(other.signed_value, other.unsigned_value, other.text);
    }
  };

  // Map keys can only be integer, bool or string types, so the default branch handles uint64 keys.
  static MapKey KeyOf(const Message& entry) {
    const FieldDescriptor& key = *entry.GetDescriptor()->map_key();
    const Reflection& reflection = *entry.GetReflection();
    MapKey result;
    switch (key.cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        result.text = reflection.GetString(entry, &key);
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        result.unsigned_value = reflection.GetBool(entry, &key);
        result.text = result.unsigned_value ? "true" : "false";
        break;
      case FieldDescriptor::CPPTYPE_INT32:
        result.signed_value = reflection.GetInt32(entry, &key);
        result.text = std::to_string(result.signed_value);
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        result.signed_value = reflection.GetInt64(entry, &key);
        result.text = std::to_string(result.signed_value);
        break;
      case FieldDescriptor::CPPTYPE_UINT32:
        result.unsigned_value = reflection.GetUInt32(entry, &key);
        result.text = std::to_string(result.unsigned_value);
        break;
      default:
        result.unsigned_value = reflection.GetUInt64(entry, &key);
        result.text = std::to_string(result.unsigned_value);
        break;
    }
    return result;
  }

  bool all_;
};

}  // namespace

// In this mode `found` holds at most one violation.
ViolationPtr Validate(const Message& message) {
  std::vector<ViolationPtr> found = Pass(false).Run(message);
  return found.empty() ? nullptr : found.front();
}

// The empty check keeps a MultiError from ever holding an empty list.
std::shared_ptr<const MultiError> ValidateAll(const Message& message) {
  std::vector<ViolationPtr> found = Pass(true).Run(message);
  return found.empty() ? nullptr : std::make_shared<MultiError>(std::move(found));
}

ViolationPtr Validate(const Message* message) {
  return message == nullptr ? nullptr : Validate(*message);
}

std::shared_ptr<const MultiError> ValidateAll(const Message* message) {
  return message == nullptr ? nullptr : ValidateAll(*message);
}

}  // namespace orvo::api
