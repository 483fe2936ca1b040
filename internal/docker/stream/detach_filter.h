// The detach sequence (ctrl-p ctrl-q) picked out of what the user types, across reads.
#pragma once

#include <string>
#include <string_view>

namespace orvo::docker::stream {

inline constexpr std::string_view kDetachSequence = "\x10\x11";

class DetachFilter {
 public:
  struct Result {
    std::string pass;       // bytes for the container, in order
    bool detached = false;  // the whole sequence arrived; what followed it is dropped
  };

  // The bytes of one read. Bytes that could begin the sequence are held back until the next
  // byte shows whether it goes on; the sequence itself never passes.
  Result Filter(std::string_view chunk);
  // At the end of input: the bytes still held back, which were not a sequence after all.
  std::string Finish();

 private:
  size_t held_ = 0;  // how many bytes of the sequence are held back
};

}  // namespace orvo::docker::stream
