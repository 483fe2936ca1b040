// Checks the bytes a Redis server sends against what the command asked for, item by item at
// each item's header, before its body is read: an answer a command cannot have, or one that
// announces more than the analyser holds for one answer, is refused before anything is
// allocated for it. The parser behind it then only sees answers of a bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::command::cachecmd::redisanalyzer {

struct AnswerShape {
  // Bulk strings and arrays other than nil; without them only integers, nils and errors pass
  // (the answers of MEMORY USAGE).
  bool containers = false;
  // Items of one answer altogether, the elements of its arrays included.
  int64_t max_items = 1;
  // Bytes of one answer altogether.
  int64_t max_bytes = 0;
};

class AnswerGuard {
 public:
  explicit AnswerGuard(AnswerShape shape) : shape_(shape) {}

  // One more answer is due: a request was sent.
  void Expect() { ++expected_; }
  // Checks the next bytes of the stream. Throws orvo::Error saying what was refused; the
  // connection is of no further use then.
  void Check(std::string_view bytes);
  // A new connection: nothing due, no answer begun.
  void Reset();

 private:
  enum class State { kType, kLine, kBody };

  void Count(size_t bytes);
  void EndLine();
  void EndItem();

  AnswerShape shape_;
  int64_t expected_ = 0;  // answers due, the one begun included
  int64_t pending_ = 0;   // items of the answer begun still to come, 0 between answers
  State state_ = State::kType;
  char type_ = 0;
  std::string header_;  // the text of a length line so far
  size_t line_ = 0;     // bytes of the current line so far
  int64_t body_ = 0;    // bytes of a bulk string still to come, its line end included
  int64_t items_ = 0;   // items of the answer begun, seen or announced
  int64_t bytes_ = 0;   // of the answer begun, seen or announced
};

}  // namespace orvo::command::cachecmd::redisanalyzer
