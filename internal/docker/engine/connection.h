// A byte stream to or from the Docker Engine: the body of a streamed answer (the image pull's
// progress messages) or the connection the engine hijacked for an attach, which carries the
// container's standard streams both ways.
//
// Reads and writes may run on two threads at once (one each); Close may be called from any
// thread and wakes a blocked Read or Write, which then fails. Failures throw orvo::Error.
#pragma once

#include <cstddef>

namespace orvo::docker::engine {

class Connection {
 public:
  virtual ~Connection() = default;

  // Up to `size` bytes into `data`; 0 once the stream has ended.
  virtual size_t Read(char* data, size_t size) = 0;
  // All `size` bytes, or a failure.
  virtual void Write(const char* data, size_t size) = 0;
  // Ends the writing side only, so the container sees the end of its input; reading goes on.
  virtual void CloseWrite() = 0;
  // Ends both sides; later calls fail or return 0. Safe to call more than once.
  virtual void Close() = 0;
};

}  // namespace orvo::docker::engine
