#include "internal/command/cache/redisanalyzer/answer_guard.h"

#include <algorithm>
#include <charconv>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

// The longest line of any answer: an error text or a status, or a length.
constexpr size_t kMaxLine = 64 << 10;
// The longest length line: 20 digits, a sign and CR LF.
constexpr size_t kMaxLength = 23;

[[noreturn]] void TooLarge(const std::string& what) { throw Error("answer too large: " + what); }
[[noreturn]] void Unexpected(const std::string& what) { throw Error("unexpected answer: " + what); }

}  // namespace

void AnswerGuard::Reset() {
  expected_ = 0;
  pending_ = 0;
  state_ = State::kType;
  header_.clear();
  line_ = 0;
  body_ = 0;
  items_ = 0;
  bytes_ = 0;
}

void AnswerGuard::Count(size_t bytes) {
  bytes_ += static_cast<int64_t>(bytes);
  if (bytes_ > shape_.max_bytes) {
    TooLarge("more than " + std::to_string(shape_.max_bytes) + " bytes");
  }
}

void AnswerGuard::Check(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    switch (state_) {
      case State::kType:
        if (pending_ == 0) {
          if (expected_ == 0) Unexpected("no request is waiting for one");
          pending_ = items_ = 1;
          bytes_ = 0;
        }
        type_ = bytes[at++];
        Count(1);
        if (type_ != ':' && type_ != '-' && type_ != '$' && type_ != '*' &&
            (type_ != '+' || !shape_.containers)) {
          Unexpected(type_ == '+' ? "a status" : "not of the protocol");
        }
        state_ = State::kLine;
        header_.clear();
        line_ = 0;
        break;
      case State::kLine: {
        const size_t end = bytes.find('\n', at);
        const std::string_view piece =
            bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end + 1) - at);
        line_ += piece.size();
        if (line_ > kMaxLine) TooLarge("a line longer than " + std::to_string(kMaxLine) + " bytes");
        Count(piece.size());
        // A length is read whole; of other lines only the last two bytes matter, for their end.
        header_.append(piece);
        if (type_ == '$' || type_ == '*') {
          if (header_.size() > kMaxLength) Unexpected("a bad length");
        } else if (header_.size() > 2) {
          header_.erase(0, header_.size() - 2);
        }
        at += piece.size();
        if (end != std::string_view::npos) EndLine();
        break;
      }
      case State::kBody: {
        const auto taken = std::min<int64_t>(body_, static_cast<int64_t>(bytes.size() - at));
        at += static_cast<size_t>(taken);
        body_ -= taken;
        if (body_ == 0) EndItem();
        break;
      }
    }
  }
}

// A line has ended; for a bulk string or an array its length is known now, before its body.
void AnswerGuard::EndLine() {
  // The parser ends a line only at CR LF: a lone LF must not end it here either.
  if (header_.size() < 2 || header_[header_.size() - 2] != '\r') Unexpected("a bad line end");
  if (type_ != '$' && type_ != '*') return EndItem();
  const char* last = header_.data() + header_.size() - 2;
  int64_t length = 0;
  const auto [end, error] = std::from_chars(header_.data(), last, length);
  if (error != std::errc() || end != last || last == header_.data() || length < -1) {
    Unexpected("a bad length");
  }
  if (length == -1) return EndItem();  // nil
  const bool bulk = type_ == '$';
  if (!shape_.containers) Unexpected(bulk ? "a bulk string" : "an array");
  if (bulk) {
    // Its body and line end count now, as announced.
    if (length > shape_.max_bytes - bytes_ - 2) {
      TooLarge("a bulk string of " + std::to_string(length) + " bytes");
    }
    body_ = length + 2;
    bytes_ += body_;
    state_ = State::kBody;
    return;
  }
  if (length > shape_.max_items - items_) {
    TooLarge("an array of " + std::to_string(length) + " elements");
  }
  items_ += length;
  pending_ += length;
  EndItem();
}

void AnswerGuard::EndItem() {
  state_ = State::kType;
  if (--pending_ == 0) --expected_;
}

}  // namespace orvo::command::cachecmd::redisanalyzer
