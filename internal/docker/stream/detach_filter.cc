#include "internal/docker/stream/detach_filter.h"

namespace orvo::docker::stream {

DetachFilter::Result DetachFilter::Filter(std::string_view chunk) {
  Result result;
  for (const char byte : chunk) {
    if (byte != kDetachSequence[held_] && held_ > 0) {
      // The held bytes were no sequence; this byte may still begin one.
      result.pass += Finish();
    }
    if (byte != kDetachSequence[held_]) {
      result.pass += byte;
      continue;
    }
    if (++held_ == kDetachSequence.size()) {
      held_ = 0;
      result.detached = true;
      return result;
    }
  }
  return result;
}

std::string DetachFilter::Finish() {
  std::string held(kDetachSequence.substr(0, held_));
  held_ = 0;
  return held;
}

}  // namespace orvo::docker::stream
