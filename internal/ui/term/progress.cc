/*
 * Builds the bar fillers and decorators that turn a BarState into text, and runs the Progress
 * display. Bars change their counts under the display's mutex_, and a thread started by the
 * constructor redraws once per refresh period. Wait or the destructor stops that thread and draws
 * one last frame, through a renderer guarded by draw_mutex_.
 */
#include "internal/ui/term/progress.h"

#include <algorithm>

#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

// A count of zero or less gives an empty string.
std::string Repeated(const std::string& unit, int64_t count) {
  std::string out;
  for (int64_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Truncates to whole seconds; once a larger unit is present the smaller ones show even at zero,
// e.g. 3605 gives hours 1, minutes 0, seconds 5, so "1h0m5s".
std::string WholeSeconds(std::chrono::nanoseconds elapsed) {
  const int64_t total = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  const int64_t hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  if (hours > 0) {
    return std::to_string(hours) + "h" + std::to_string(minutes) + "m" + std::to_string(seconds) +
           "s";
  }
  if (minutes > 0) return std::to_string(minutes) + "m" + std::to_string(seconds) + "s";
  return std::to_string(seconds) + "s";
}

}  // namespace

Filler BarFiller(BarLook look) {
  return [look = std::move(look)](const BarState& state, int width) {
    int64_t filled = 0;
    if (state.total > 0) {
      // Clamping current to [0, total] keeps filled within [0, width], so the empty run below is
      // never negative; division rounds down, e.g. current 1, total 3, width 4 gives 4 / 3 = 1
      // cell. A total of 0 or less leaves the bar empty.
      filled = std::clamp<int64_t>(state.current, 0, state.total) * width / state.total;
    }
    std::string bar;
    // The head takes the last filled cell; only the filled cells and the head are painted, never
    // the brackets or the empty cells.
    if (filled > 0) bar = Repeated(look.fill, filled - 1) + look.head;
    if (look.paint && !bar.empty()) bar = look.paint(bar);
    return look.left + bar + Repeated(look.empty, width - filled) + look.right;
  };
}

namespace decor {

Decorator Text(std::string text) {
  return [text = std::move(text)](const BarState&) { return text; };
}

Decorator Name(std::string name, int width) {
  return [name = std::move(name), width](const BarState&) {
    return std::string(std::max(width - TextWidth(name), 0), ' ') + name;
  };
}

Decorator Elapsed() {
  return [](const BarState& state) { return WholeSeconds(state.elapsed); };
}

Decorator Percentage() {
  return [](const BarState& state) {
    const int64_t percent =
        state.total > 0 ? std::clamp<int64_t>(state.current * 100 / state.total, 0, 100) : 0;
    return std::to_string(percent) + " %";
  };
}

Decorator Counters() {
  return [](const BarState& state) {
    return std::to_string(state.current) + "/" + std::to_string(state.total);
  };
}

Decorator Dynamic(std::function<std::string()> text) {
  return [text = std::move(text)](const BarState&) { return text(); };
}

}  // namespace decor

Bar::Bar(Progress& owner, int64_t total, BarOptions options)
    : owner_(owner), options_(std::move(options)), total_(total), start_(owner.options_.now()) {
  if (!options_.filler) options_.filler = BarFiller({});
}

// Callers hold owner_.mutex_. Only the first end counts, so a completed bar cannot become aborted;
// end_ freezes elapsed, and the notify wakes Wait to recheck.
void Bar::EndLocked(bool aborted) {
  if (completed_ || aborted_) return;
  (aborted ? aborted_ : completed_) = true;
  end_ = owner_.options_.now();
  owner_.changed_.notify_all();
}

void Bar::Increment(int64_t count) {
  std::lock_guard lock(owner_.mutex_);
  if (completed_ || aborted_) return;
  current_ += count;
  if (current_ >= total_) EndLocked(false);
}

void Bar::SetCurrent(int64_t current) {
  std::lock_guard lock(owner_.mutex_);
  if (completed_ || aborted_) return;
  current_ = current;
  if (current_ >= total_) EndLocked(false);
}

void Bar::SetTotal(int64_t total, bool complete) {
  std::lock_guard lock(owner_.mutex_);
  if (completed_ || aborted_) return;
  total_ = total;
  if (complete) current_ = total_;
  // A total of 0 or less completes only through `complete`: SetTotal(0, false) on a fresh bar
  // leaves it running, while SetCurrent(0) would then complete it.
  if (current_ >= total_ && (complete || total_ > 0)) EndLocked(false);
}

void Bar::Abort() {
  std::lock_guard lock(owner_.mutex_);
  EndLocked(true);
}

BarState Bar::State() const {
  std::lock_guard lock(owner_.mutex_);
  return StateLocked();
}

BarState Bar::StateLocked() const {
  const auto until = completed_ || aborted_ ? end_ : owner_.options_.now();
  return BarState{current_, total_, completed_, aborted_,
                  std::chrono::duration_cast<std::chrono::nanoseconds>(until - start_)};
}

Progress::Progress(ProgressOptions options) : options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
  thread_ = std::thread([this] { Loop(); });
}

Progress::~Progress() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  // After Wait the thread is already joined, and the Draw below returns at once because finished_
  // is set.
  if (thread_.joinable()) thread_.join();
  Draw(true);
}

Bar& Progress::AddBar(int64_t total, BarOptions options) {
  std::lock_guard lock(mutex_);
  // Each Bar sits behind a unique_ptr, so the deque can grow without moving a Bar a caller holds
  // by reference.
  bars_.push_back(std::unique_ptr<Bar>(new Bar(*this, total, std::move(options))));
  return *bars_.back();
}

void Progress::Wait() {
  // The group is waited on first and without mutex_, so workers can still update bars meanwhile.
  if (options_.wait_group != nullptr) options_.wait_group->Wait();
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
      return std::all_of(bars_.begin(), bars_.end(),
                         [](const auto& bar) { return bar->completed_ || bar->aborted_; });
    });
    stopping_ = true;
    changed_.notify_all();
  }
  // The last frame is drawn only after the loop thread has ended, so it shows every bar in its end
  // state.
  thread_.join();
  Draw(true);
}

std::string Progress::Frame() const {
  std::vector<std::pair<const Bar*, BarState>> states;
  {
    std::lock_guard lock(mutex_);
    for (const auto& bar : bars_) states.emplace_back(bar.get(), bar->StateLocked());
  }
  // Decorators and fillers run outside the lock: they may read state under locks of their own.
  std::string out;
  for (const auto& [bar, state] : states) {
    if (!out.empty()) out += '\n';
    for (const Decorator& decorator : bar->options_.prepend) out += decorator(state);
    out += bar->options_.filler(state, bar->options_.width);
    for (const Decorator& decorator : bar->options_.append) out += decorator(state);
  }
  return out;
}

void Progress::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // mutex_ is released around Draw because Frame locks it again.
    lock.unlock();
    Draw(false);
    lock.lock();
    // Wakes early only for stopping_; bar ends notify changed_ too, but the predicate sends the
    // loop back to waiting.
    changed_.wait_for(lock, options_.refresh, [this] { return stopping_; });
  }
}

void Progress::Draw(bool last) {
  std::lock_guard lock(draw_mutex_);
  if (finished_ || options_.out == nullptr) return;
  const std::string frame = Frame();
  std::string bytes;
  // Nothing is drawn until there is a bar to draw.
  if (!frame.empty() || drawn_) {
    bytes = renderer_.Render(frame, Size{options_.columns, 0});
    drawn_ = true;
  }
  if (last) {
    // Finish(true) leaves the bars on the terminal and moves below them; it is skipped when
    // nothing was ever drawn, so a display without bars writes no bytes.
    if (drawn_) bytes += renderer_.Finish(true);
    finished_ = true;
  }
  *options_.out << bytes << std::flush;
}

}  // namespace orvo::ui::term
