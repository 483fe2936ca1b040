/*
 * Applies the string and enum rules of validate.proto field options to one singular field of a
 * message, and supplies the rune count and UUID check that the string rules need. CheckFieldRules
 * reads the field's rules extension by reflection and settles message fields by presence alone. It
 * skips unset fields that track presence and hands string or enum values to CheckString or
 * CheckEnum, which append to one shared failure list in rule order. Rune counting walks the text
 * with SequenceLength, a strict UTF-8 decoder.
 */
#include "sdk/api/field_rules.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>

#include "sdk/api/enum_text.h"
#include "validate/validate.pb.h"

namespace orvo::api {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
  // Reads bytes as unsigned so that comparisons against 0x80 and above work where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty: byte(0) is read without a size check, and CountRunes only calls
  // this with non-empty text.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because any two-byte form they start would encode a value below
  // 0x80, which one byte already covers.
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The size check comes first, so a truncated sequence such as 0xE2 0x82 returns 0 before any
  // read past the end.
  if (text.size() < length || !InRange(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

const FailurePtr& InvalidUuidFormat() {
  // Built once on first use and shared, so every UUID failure carries the same cause pointer.
  static const FailurePtr cause = std::make_shared<PlainFailure>("invalid uuid format");
  return cause;
}

void CheckString(const validate::StringRules& rules, const std::string& value,
                 std::vector<RuleFailure>& failures) {
  // With ignore_empty set, an empty string passes every string rule, min_len included.
  if (rules.ignore_empty() && value.empty()) return;
  // min_len counts code points, not bytes: a two-byte UTF-8 letter adds 1 toward it.
  if (rules.has_min_len() && CountRunes(value) < rules.min_len()) {
    failures.push_back(
        {"value length must be at least " + std::to_string(rules.min_len()) + " runes", nullptr});
  }
  if (rules.uuid() && !IsUuid(value)) {
    failures.push_back({"value must be a valid UUID", InvalidUuidFormat()});
  }
}

void CheckEnum(const validate::EnumRules& rules, const google::protobuf::EnumDescriptor& type,
               int value, std::vector<RuleFailure>& failures) {
  // defined_only and in are checked independently, so one value can yield both failures, in this
  // order.
  if (rules.defined_only() && type.FindValueByNumber(value) == nullptr) {
    failures.push_back({"value must be one of the defined enum values", nullptr});
  }
  if (rules.in_size() > 0 &&
      std::find(rules.in().begin(), rules.in().end(), value) == rules.in().end()) {
    // Lists the allowed values by name in the reason. For example, in = {1, 2} on SortOrder gives
    // "value must be in list [SORT_ORDER_DESC SORT_ORDER_ASC]", and a listed number the enum does
    // not declare appears as its digits.
    std::string names;
    for (int listed : rules.in()) {
      if (!names.empty()) names += ' ';
      names += EnumText(type, listed);
    }
    failures.push_back({"value must be in list [" + names + "]", nullptr});
  }
}

}  // namespace

std::size_t CountRunes(std::string_view text) {
  std::size_t runes = 0;
  while (!text.empty()) {
    // An invalid byte has sequence length 0. Advancing by at least one byte counts it as one rune
    // and guarantees that the loop ends.
    text.remove_prefix(std::max<std::size_t>(SequenceLength(text), 1));
    ++runes;
  }
  return runes;
}

bool IsUuid(std::string_view text) {
  // Compiled once, on the first call, and shared by later calls.
  static const RE2 pattern(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  // FullMatch requires the whole text to match, so surrounding spaces, braces or a trailing
  // newline all fail.
  return RE2::FullMatch(text, pattern);
}

std::vector<RuleFailure> CheckFieldRules(const Message& message, const FieldDescriptor& field) {
  std::vector<RuleFailure> failures;
  // Repeated and map fields are never checked, and a field without the rules extension yields no
  // failures.
  if (field.is_repeated() || !field.options().HasExtension(validate::rules)) return failures;
  const validate::FieldRules& rules = field.options().GetExtension(validate::rules);
  const google::protobuf::Reflection& reflection = *message.GetReflection();
  const bool present = reflection.HasField(message, &field);
  // A message field is judged only by the required rule; its contents are not checked here.
  if (field.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    if (rules.message().required() && !present) failures.push_back({"value is required", nullptr});
    return failures;
  }
  // Fields with presence, such as proto3 optional scalars, are skipped when unset. Fields without
  // presence are checked at their default, so an empty string still fails min_len.
  if (field.has_presence() && !present) return failures;
  if (field.cpp_type() == FieldDescriptor::CPPTYPE_STRING && rules.has_string()) {
    // GetStringReference may return a reference into scratch instead of into the message, so
    // scratch must outlive the call.
    std::string scratch;
    CheckString(rules.string(), reflection.GetStringReference(message, &field, &scratch), failures);
  } else if (field.cpp_type() == FieldDescriptor::CPPTYPE_ENUM && rules.has_enum_()) {
    CheckEnum(rules.enum_(), *field.enum_type(), reflection.GetEnumValue(message, &field),
              failures);
  }
  return failures;
}

}  // namespace orvo::api
