// A pseudo-terminal for tests that run views in-process: the view gets the terminal side, the
// test types into the other side and reads what the view drew.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace orvo::testing_support {

class TestPty {
 public:
  TestPty(int width = 80, int height = 24);
  ~TestPty();

  // The terminal side, for the view's input and output.
  int terminal() const { return terminal_; }
  // What the view wrote so far.
  std::string Output() const;
  // Everything written to the terminal side before this call, once the reader has caught up
  // with it: what a view wrote just before it ended may not have been read yet.
  std::string WrittenOutput();
  // Waits until the output written since the last Type holds `text` (gives up after a generous
  // while); true when it does.
  bool WaitFor(std::string_view text) const;
  void Type(std::string_view bytes);

 private:
  // Waits until the output from offset `from` on holds `text` (gives up after a generous while).
  bool AwaitIn(std::string_view text, size_t from) const;

  int controller_ = -1;
  int terminal_ = -1;
  mutable std::mutex mutex_;
  std::string output_;
  size_t mark_ = 0;
  std::thread reader_;
};

}  // namespace orvo::testing_support
