// A display of several progress bars, one line each, redrawn periodically on a thread of its own
// until every bar has ended. A bar is a filler between decorators; fillers and decorators are
// asked anew at each redraw, so they can show state that changes beside the bar.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "internal/ui/term/renderer.h"
#include "internal/ui/term/wait_group.h"

namespace orvo::ui::term {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct BarState {
  int64_t current = 0;
  int64_t total = 0;
  bool completed = false;
  bool aborted = false;
  // Since the bar was added; it stops when the bar ends.
  std::chrono::nanoseconds elapsed{0};
};

using Decorator = std::function<std::string(const BarState&)>;
// Draws the bar itself in `width` cells.
using Filler = std::function<std::string(const BarState&, int width)>;

// How a bar filler draws: brackets around the bar (may be empty), the filled cells, the head of
// the filled part and the empty cells; `paint` (may be empty) styles the filled cells and head.
struct BarLook {
  std::string left;
  std::string right;
  std::string fill = "█";
  std::string head = "█";
  std::string empty = "░";
  std::function<std::string(std::string_view)> paint;
};

Filler BarFiller(BarLook look);

namespace decor {
Decorator Text(std::string text);
// The name right-aligned in `width` cells.
Decorator Name(std::string name, int width);
// Elapsed whole seconds as "15s", "1m5s", "1h0m5s".
Decorator Elapsed();
// "42 %".
Decorator Percentage();
// "current/total".
Decorator Counters();
// Whatever `text` returns at each redraw.
Decorator Dynamic(std::function<std::string()> text);
}  // namespace decor

struct BarOptions {
  int width = 40;
  std::vector<Decorator> prepend;
  std::vector<Decorator> append;
  Filler filler;  // BarFiller({}) when empty
};

class Progress;

class Bar {
 public:
  void Increment(int64_t count = 1);
  // Reaching the total completes the bar.
  void SetCurrent(int64_t current);
  // A new total; `complete` also sets the bar to it and completes it.
  void SetTotal(int64_t total, bool complete);
  // Ends the bar where it stands; a bar that already ended is not changed.
  void Abort();
  BarState State() const;

 private:
  friend class Progress;
  Bar(Progress& owner, int64_t total, BarOptions options);
  void EndLocked(bool aborted);
  BarState StateLocked() const;

  Progress& owner_;
  BarOptions options_;
  int64_t current_ = 0;
  int64_t total_;
  bool completed_ = false;
  bool aborted_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point end_;
};

struct ProgressOptions {
  // Where the display draws; nowhere when empty.
  std::ostream* out = nullptr;
  std::chrono::milliseconds refresh{150};
  // Wait also waits for this group.
  WaitGroup* wait_group = nullptr;
  // Lines are cut to this many cells; 0 for no cutting.
  int columns = 0;
  SteadyClock now;
};

class Progress {
 public:
  explicit Progress(ProgressOptions options);
  // Ends the display as Wait does, without waiting for bars.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Adds a bar below the others; the reference stays valid for the display's life.
  Bar& AddBar(int64_t total, BarOptions options);
  // Returns once the wait group is empty and every bar is complete or aborted, after the last
  // redraw.
  void Wait();
  // The display's lines as they stand.
  std::string Frame() const;

 private:
  friend class Bar;
  void Loop();
  void Draw(bool last);

  ProgressOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Bar>> bars_;
  bool stopping_ = false;
  std::mutex draw_mutex_;
  InlineRenderer renderer_;
  bool drawn_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace orvo::ui::term
