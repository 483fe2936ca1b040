/*
 * Runs the spinner: SpinnerModel turns tick, done and key messages into frames and quit commands,
 * and RunSpinner runs the action on a worker thread while a Program draws the model on the calling
 * thread. The worker sends SpinnerDoneMsg once the action returns. Ctrl+C or a failing program
 * calls the interrupt hook, the worker is joined, and only then is an error thrown.
 */
#include "internal/ui/term/spinner.h"

#include <atomic>
#include <exception>
#include <thread>

#include "internal/ui/term/errors.h"
#include "internal/ui/term/probe.h"

namespace orvo::ui::term {
namespace {

// A type private to this file, so only ticks from NextTick advance frames.
struct SpinnerTickMsg {};

}  // namespace

SpinnerModel::SpinnerModel(std::string title, Style style, ColorProfile profile,
                           std::chrono::milliseconds interval)
    : title_(std::move(title)), style_(style), profile_(profile), interval_(interval) {}

Cmd SpinnerModel::NextTick() const {
  return Tick(interval_, [] { return Msg(SpinnerTickMsg{}); });
}

Cmd SpinnerModel::Init() { return NextTick(); }

Cmd SpinnerModel::Update(const Msg& msg) {
  // An ended model answers a late tick with no command, which stops the tick chain.
  if (ended_) return {};
  if (std::any_cast<SpinnerTickMsg>(&msg) != nullptr) {
    // Wraps after the last frame: from frame 7, (7 + 1) % 8 gives frame 0.
    frame_ = (frame_ + 1) % kSpinnerFrames.size();
    return NextTick();
  }
  if (std::any_cast<SpinnerDoneMsg>(&msg) != nullptr) {
    ended_ = true;
    return Quit();
  }
  if (const auto* key = std::any_cast<Key>(&msg); key != nullptr && key->Name() == "ctrl+c") {
    interrupted_ = ended_ = true;
    return Quit();
  }
  return {};
}

std::string SpinnerModel::View() const {
  if (ended_) return "";
  return style_.Render(kSpinnerFrames[frame_], profile_) + " " + title_;
}

namespace detail {

void RunSpinner(const std::string& title, const std::function<void()>& action,
                const SpinnerOptions& options) {
  const Probe& probe = CurrentProbe();
  // Either end not a terminal: the action runs here and no Program is made, so nothing is written.
  if (!probe.is_terminal(options.input_fd) || !probe.is_terminal(options.output_fd)) {
    action();
    return;
  }
  SpinnerModel model(title, options.style, DetectViewProfile(options.output_fd), options.interval);
  Program program(ProgramOptions{.input_fd = options.input_fd,
                                 .output_fd = options.output_fd,
                                 .alt_screen = false,
                                 .keep_view = false});
  // Atomic because the worker sets it while the calling thread reads it after Run returns.
  std::atomic<bool> finished = false;
  std::exception_ptr action_error;
  std::exception_ptr spinner_error;
  {
    // Joined on every way out of this block, so that nothing the action uses ends before it.
    std::jthread worker([&] {
      try {
        action();
      } catch (...) {
        action_error = std::current_exception();
      }
      finished = true;
      program.Send(SpinnerDoneMsg{});
    });
    try {
      program.Run(model);
    } catch (...) {
      spinner_error = std::current_exception();
    }
    // The hook runs only while the action has not yet set finished, and only if one was given.
    if ((spinner_error || model.interrupted()) && !finished && options.interrupt) {
      options.interrupt();
    }
  }
  // Rethrown in this order after the join: the spinner's own failure, then UserAborted, then the
  // action's error, so an abort hides the action's outcome.
  if (spinner_error) std::rethrow_exception(spinner_error);
  if (model.interrupted()) throw UserAborted();
  if (action_error) std::rethrow_exception(action_error);
}

}  // namespace detail
}  // namespace orvo::ui::term
