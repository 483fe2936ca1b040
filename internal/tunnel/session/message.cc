/*
 * Encodes and decodes the data channel's messages: fixed big-endian header fields at set offsets,
 * a SHA-256 of the payload at bytes 80 to 111, the payload length at 116 and the payload at 120.
 * EncodeParts lays the bytes out in one pass and Encode then writes the schema version. DecodeView
 * parses and checks a received message in place, and Decode copies its result into a Message. The
 * digest context and the id pool are kept per thread.
 */
#include "internal/tunnel/session/message.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>

#include "internal/error.h"
#include "internal/tunnel/session/message_ids.h"

namespace orvo::tunnel::session {
namespace {

constexpr size_t kTypeOffset = 4;
constexpr size_t kTypeLength = 32;
constexpr size_t kDigestOffset = 80;
constexpr size_t kDigestLength = 32;

// Writes the low `bytes` bytes of `value`, most significant first, and returns the position after
// them: PutBig(out, 116, 4) writes 00 00 00 74.
char* PutBig(char* out, uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    *out++ = static_cast<char>((value >> shift) & 0xff);
  }
  return out;
}

// Reads `bytes` bytes from `offset` as a big-endian number; the caller keeps offset plus bytes
// inside `in`.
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
  auto begin = std::find_if_not(type.begin(), type.end(), Blank);
  auto end = std::find_if_not(type.rbegin(), type.rend(), Blank).base();
  // Text made only of NULs and blanks leaves begin at end and gives an empty type, which
  // DecodeView rejects.
  return begin < end ? std::string(begin, end) : std::string();
}

// TrimType without a copy: a view into `raw`, or for a type with NUL bytes inside the known type
// it names.
std::string_view TrimTypeView(std::string_view raw) {
  size_t end = raw.size();
  while (end > 0 && (raw[end - 1] == '\0' || Blank(raw[end - 1]))) --end;
  size_t begin = 0;
  while (begin < end && (raw[begin] == '\0' || Blank(raw[begin]))) ++begin;
  std::string_view type = raw.substr(begin, end - begin);
  // The common case, a type padded only outside its text, returns a view without allocating.
  if (type.find('\0') == std::string_view::npos) return type;
  std::string trimmed = TrimType(raw);
  for (std::string_view known : {kInputStreamData, kOutputStreamData, kAcknowledge, kChannelClosed,
                                 kStartPublication, kPausePublication}) {
    if (trimmed == known) return known;
  }
  // A type with an inner NUL that names none of the six constants has no bytes to point at, so it
  // reads as the literal "unknown".
  return "unknown";
}

// SHA-256 with the algorithm fetched once and its context kept: every message and every
// acknowledgement carries one.
void Sha256(std::string_view data, unsigned char digest[kDigestLength]) {
  struct Context {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() {
      EVP_MD_CTX_free(ctx);
      EVP_MD_free(md);
    }
  };
  // One context per thread, so threads never share EVP state; if the fetch or the allocation
  // failed, every call on that thread throws.
  thread_local Context context;
  unsigned int size = 0;
  if (context.md == nullptr || context.ctx == nullptr ||
      EVP_DigestInit_ex(context.ctx, context.md, nullptr) != 1 ||
      EVP_DigestUpdate(context.ctx, data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.ctx, digest, &size) != 1 || size != kDigestLength) {
    throw Error("sha256: digest failed");
  }
}

}  // namespace

MessageId NewMessageId() {
  thread_local MessageIdPool pool;
  return pool.Next();
}

std::string EncodeParts(std::string_view type, uint64_t created_ms, int64_t sequence,
                        uint64_t flags, const MessageId& id, PayloadType payload_type,
                        std::string_view payload) {
  // Filled with spaces so that a type shorter than 32 bytes is padded with blanks; every other
  // byte is overwritten below.
  std::string bytes(kPayloadOffset + payload.size(), ' ');
  char* out = PutBig(bytes.data(), kHeaderLength, 4);
  type = type.substr(0, kTypeLength);
  std::copy(type.begin(), type.end(), out);  // the rest stays blank
  // Schema version 1 here; Encode overwrites these four bytes at offset 36 with the message's own
  // value.
  out = PutBig(out + kTypeLength, 1, 4);
  out = PutBig(out, created_ms, 8);
  out = PutBig(out, static_cast<uint64_t>(sequence), 8);
  out = PutBig(out, flags, 8);
  // The identifier travels with its two halves swapped.
  out = std::copy_n(reinterpret_cast<const char*>(id.data()) + 8, 8, out);
  out = std::copy_n(reinterpret_cast<const char*>(id.data()), 8, out);
  // The digest is written straight into bytes 80 to 111 of the result.
  Sha256(payload, reinterpret_cast<unsigned char*>(out));
  out = PutBig(out + kDigestLength, static_cast<uint32_t>(payload_type), 4);
  // Only the low 32 bits of the payload size fit the four-byte field.
  out = PutBig(out, payload.size(), 4);
  std::copy(payload.begin(), payload.end(), out);
  return bytes;
}

std::string Encode(const Message& message) {
  std::string bytes = EncodeParts(message.type, message.created_ms, message.sequence, message.flags,
                                  message.id, message.payload_type, message.payload);
  PutBig(bytes.data() + 36, message.schema_version, 4);
  return bytes;
}

std::optional<MessageView> DecodeView(std::string_view bytes) {
  // At least 120 bytes, so every fixed offset read below lies inside `bytes`.
  if (bytes.size() < kPayloadOffset) return std::nullopt;
  uint64_t header_length = GetBig(bytes, 0, 4);
  // The payload length field must lie inside the message, and the payload after it.
  if (header_length < kHeaderLength || header_length + 4 > bytes.size()) return std::nullopt;
  MessageView message;
  message.type = TrimTypeView(bytes.substr(kTypeOffset, kTypeLength));
  message.schema_version = static_cast<uint32_t>(GetBig(bytes, 36, 4));
  message.created_ms = GetBig(bytes, 40, 8);
  message.sequence = static_cast<int64_t>(GetBig(bytes, 48, 8));
  message.flags = GetBig(bytes, 56, 8);
  std::copy_n(bytes.begin() + 72, 8, message.id.begin());
  std::copy_n(bytes.begin() + 64, 8, message.id.begin() + 8);
  message.payload_type = static_cast<PayloadType>(GetBig(bytes, 112, 4));
  uint64_t payload_length = GetBig(bytes, header_length, 4);
  // The payload is every byte after the length field, so a length field that disagrees with it
  // changes only whether the digest is checked.
  message.payload = bytes.substr(header_length + 4);
  // Publication notices return before the type, time and digest checks.
  if (message.type == kStartPublication || message.type == kPausePublication) return message;
  if (message.type.empty() || message.created_ms == 0) return std::nullopt;
  // The digest is compared only when the length field is nonzero.
  if (payload_length != 0) {
    unsigned char digest[kDigestLength];
    Sha256(message.payload, digest);
    if (!std::equal(digest, digest + kDigestLength,
                    reinterpret_cast<const unsigned char*>(bytes.data()) + kDigestOffset)) {
      return std::nullopt;
    }
  }
  return message;
}

std::optional<Message> Decode(std::string_view bytes) {
  std::optional<MessageView> view = DecodeView(bytes);
  if (!view) return std::nullopt;
  // The type is trimmed again into an owned string, which keeps a NUL-split type's own text
  // instead of the view's known name or "unknown".
  return Message{.type = TrimType(bytes.substr(kTypeOffset, kTypeLength)),
                 .schema_version = view->schema_version,
                 .created_ms = view->created_ms,
                 .sequence = view->sequence,
                 .flags = view->flags,
                 .id = view->id,
                 .payload_type = view->payload_type,
                 .payload = std::string(view->payload)};
}

// Wall-clock time, so it follows changes to the system clock.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace orvo::tunnel::session
