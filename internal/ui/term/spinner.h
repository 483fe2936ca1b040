// A spinner of braille dots that shows a title on one line while one action runs, and leaves
// nothing behind once it ends.
//
//   term::SpinnerOptions options;
//   options.interrupt = [&] { context.TryCancel(); };
//   auto answer = term::Spin("Creating rate limit rule...", [&] { return Create(request); },
//                            options);
//
// The action runs on a thread of its own while the spinner animates on the calling thread.
// Spin returns the action's result, or rethrows its exception unchanged; a caller that words the
// action's failures ("failed to fetch ...: %w") wraps them inside the action, so that the
// spinner's own errors (UserAborted, a terminal that fails) still reach it unchanged.
//
// Ctrl+C while it spins ends the spinner: its line is erased and the terminal given back, the
// `interrupt` hook is called, and Spin waits for the action to return before it throws
// UserAborted ("user aborted"), whatever the action's outcome. Waiting keeps everything the
// action uses alive; the hook is how an action learns it should return early. During that wait
// the terminal is the user's again, so a second Ctrl+C ends the process the usual way.
//
// Off a terminal (standard input or the output descriptor not one) nothing is drawn at all: the
// action runs on the calling thread and Spin returns or rethrows what it does, so pipes and log
// files never receive escape sequences or frames.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "internal/ui/term/color.h"
#include "internal/ui/term/field.h"
#include "internal/ui/term/program.h"
#include "internal/ui/term/style.h"

namespace orvo::ui::term {

inline constexpr std::array<std::string_view, 8> kSpinnerFrames = {"⣾", "⣽", "⣻", "⢿",
                                                                   "⡿", "⣟", "⣯", "⣷"};

struct SpinnerOptions {
  int input_fd = 0;
  // Drawn on standard error, so that standard output carries only results.
  int output_fd = 2;
  // Called on Ctrl+C while the action still runs (it may have ended just before); may be empty.
  std::function<void()> interrupt;
  Style style = FormTheme().accent;
  std::chrono::milliseconds interval{100};
};

// Sent to the spinner's program once the action has returned.
struct SpinnerDoneMsg {};

// The spinner's frames and keys, apart from the terminal: a frame advances at every tick, Ctrl+C
// marks it interrupted and ends it, SpinnerDoneMsg ends it; an ended spinner shows nothing.
class SpinnerModel : public Model {
 public:
  SpinnerModel(std::string title, Style style, ColorProfile profile,
               std::chrono::milliseconds interval);

  bool interrupted() const { return interrupted_; }

  Cmd Init() override;
  Cmd Update(const Msg& msg) override;
  std::string View() const override;

 private:
  Cmd NextTick() const;

  std::string title_;
  Style style_;
  ColorProfile profile_;
  std::chrono::milliseconds interval_;
  size_t frame_ = 0;
  bool interrupted_ = false;
  bool ended_ = false;
};

namespace detail {
void RunSpinner(const std::string& title, const std::function<void()>& action,
                const SpinnerOptions& options);
}  // namespace detail

// Shows the spinner while `action` runs and returns what it returns (see the top of this file).
template <typename Action>
std::invoke_result_t<Action&> Spin(const std::string& title, Action&& action,
                                   const SpinnerOptions& options = {}) {
  using Result = std::invoke_result_t<Action&>;
  if constexpr (std::is_void_v<Result>) {
    detail::RunSpinner(title, action, options);
  } else {
    std::optional<Result> result;
    detail::RunSpinner(
        title, [&] { result.emplace(action()); }, options);
    return std::move(*result);
  }
}

}  // namespace orvo::ui::term
