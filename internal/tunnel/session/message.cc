#include "internal/tunnel/session/message.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "internal/encoding/sha256.h"
#include "internal/error.h"

namespace orvo::tunnel::session {
namespace {

constexpr size_t kTypeOffset = 4;
constexpr size_t kTypeLength = 32;
constexpr size_t kDigestOffset = 80;
constexpr size_t kDigestLength = 32;

void PutBig(std::string& out, uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

uint64_t GetBig(std::string_view in, size_t offset, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(in[offset + i]);
  return value;
}

// The text with NUL bytes and surrounding white space removed, as senders pad with either.
std::string TrimType(std::string_view raw) {
  std::string type;
  for (char c : raw) {
    if (c != '\0') type.push_back(c);
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto begin = std::find_if_not(type.begin(), type.end(), blank);
  auto end = std::find_if_not(type.rbegin(), type.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

}  // namespace

MessageId NewMessageId() {
  MessageId id;
  if (RAND_bytes(id.data(), static_cast<int>(id.size())) != 1) {
    throw Error("message id: no random bytes");
  }
  id[6] = (id[6] & 0x0f) | 0x40;  // version 4
  id[8] = (id[8] & 0x3f) | 0x80;  // RFC 4122 variant
  return id;
}

std::string MessageIdText(const MessageId& id) {
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", id[0],
                id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11],
                id[12], id[13], id[14], id[15]);
  return text;
}

std::string Encode(const Message& message) {
  std::string out;
  out.reserve(kPayloadOffset + message.payload.size());
  PutBig(out, kHeaderLength, 4);
  std::string type = message.type.substr(0, kTypeLength);
  type.resize(kTypeLength, ' ');
  out += type;
  PutBig(out, message.schema_version, 4);
  PutBig(out, message.created_ms, 8);
  PutBig(out, static_cast<uint64_t>(message.sequence), 8);
  PutBig(out, message.flags, 8);
  // The identifier travels with its two halves swapped.
  out.append(reinterpret_cast<const char*>(message.id.data()) + 8, 8);
  out.append(reinterpret_cast<const char*>(message.id.data()), 8);
  out += encoding::Sha256(message.payload);
  PutBig(out, static_cast<uint32_t>(message.payload_type), 4);
  PutBig(out, message.payload.size(), 4);
  out += message.payload;
  return out;
}

std::optional<Message> Decode(std::string_view bytes) {
  if (bytes.size() < kPayloadOffset) return std::nullopt;
  uint64_t header_length = GetBig(bytes, 0, 4);
  // The payload length field must lie inside the message, and the payload after it.
  if (header_length < kHeaderLength || header_length + 4 > bytes.size()) return std::nullopt;
  Message message;
  message.type = TrimType(bytes.substr(kTypeOffset, kTypeLength));
  message.schema_version = static_cast<uint32_t>(GetBig(bytes, 36, 4));
  message.created_ms = GetBig(bytes, 40, 8);
  message.sequence = static_cast<int64_t>(GetBig(bytes, 48, 8));
  message.flags = GetBig(bytes, 56, 8);
  std::copy_n(bytes.begin() + 72, 8, message.id.begin());
  std::copy_n(bytes.begin() + 64, 8, message.id.begin() + 8);
  message.payload_type = static_cast<PayloadType>(GetBig(bytes, 112, 4));
  uint64_t payload_length = GetBig(bytes, header_length, 4);
  message.payload = std::string(bytes.substr(header_length + 4));
  if (message.type == kStartPublication || message.type == kPausePublication) return message;
  if (message.type.empty() || message.created_ms == 0) return std::nullopt;
  if (payload_length != 0 &&
      encoding::Sha256(message.payload) != bytes.substr(kDigestOffset, kDigestLength)) {
    return std::nullopt;
  }
  return message;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace orvo::tunnel::session
