#include "internal/tunnel/session/acknowledgement.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "internal/encoding/json.h"
#include "internal/utils/uuid.h"

namespace orvo::tunnel::session {
namespace {

constexpr std::string_view kSequenceKey = "\"AcknowledgedMessageSequenceNumber\"";

bool NeedsEscape(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20 || c >= 0x7f;
  });
}

// The common shape: one flat object without escapes, so every quote opens or closes a string and
// the key is found outside strings by counting them; the number follows the colon. Nesting goes
// to the full parse, where a key inside an inner object is no top-level key. One pass finds the
// key and rules out escapes, nesting and a second key.
std::optional<int64_t> QuickSequence(std::string_view payload) {
  const size_t last = payload.find_last_not_of(" \t\r\n");
  if (payload.empty() || payload.front() != '{' || last == std::string_view::npos ||
      payload[last] != '}') {
    return std::nullopt;
  }
  size_t key = std::string_view::npos;
  size_t quotes = 0;
  for (size_t i = 1; i < last; ++i) {
    const char c = payload[i];
    if (c == '\\' || c == '{' || c == '[') return std::nullopt;
    if (c != '"') continue;
    if (payload.compare(i, kSequenceKey.size(), kSequenceKey) == 0) {
      // Twice, or inside a string: the full parse decides.
      if (key != std::string_view::npos || quotes % 2 != 0) return std::nullopt;
      key = i;
    }
    ++quotes;
  }
  if (key == std::string_view::npos) return std::nullopt;
  size_t before = key;
  while (before > 0 && Blank(payload[before - 1])) --before;
  if (before == 0 || (payload[before - 1] != '{' && payload[before - 1] != ',')) {
    return std::nullopt;
  }
  size_t at = key + kSequenceKey.size();
  while (at < payload.size() && Blank(payload[at])) ++at;
  if (at == payload.size() || payload[at] != ':') return std::nullopt;
  ++at;
  while (at < payload.size() && Blank(payload[at])) ++at;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(payload.data() + at, payload.data() + payload.size(), value);
  if (ec != std::errc()) return std::nullopt;
  size_t after = static_cast<size_t>(end - payload.data());
  while (after < payload.size() && Blank(payload[after])) ++after;
  // A fraction or exponent makes it no integer; leave those to the full parse.
  if (after == payload.size() || (payload[after] != ',' && payload[after] != '}')) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string AcknowledgementPayload(std::string_view type, const MessageId& id, int64_t sequence) {
  if (NeedsEscape(type)) {
    return nlohmann::json{{"AcknowledgedMessageType", type},
                          {"AcknowledgedMessageId", utils::UuidText(id)},
                          {"AcknowledgedMessageSequenceNumber", sequence},
                          {"IsSequentialMessage", true}}
        .dump();
  }
  char number[24];
  auto [end, ec] = std::to_chars(number, number + sizeof number, sequence);
  std::string out;
  out.reserve(160);
  out += "{\"AcknowledgedMessageType\":\"";
  out += type;
  out += "\",\"AcknowledgedMessageId\":\"";
  out += utils::UuidText(id);
  out += "\",";
  out += kSequenceKey;
  out += ':';
  out.append(number, end);
  out += ",\"IsSequentialMessage\":true}";
  return out;
}

std::optional<int64_t> AcknowledgedSequence(std::string_view payload) {
  if (std::optional<int64_t> quick = QuickSequence(payload)) return quick;
  nlohmann::json ack = encoding::ParseJson(payload);
  if (!ack.is_object()) return std::nullopt;
  auto sequence = ack.find("AcknowledgedMessageSequenceNumber");
  if (sequence == ack.end() || !sequence->is_number_integer()) return std::nullopt;
  return sequence->get<int64_t>();
}

}  // namespace orvo::tunnel::session
