/*
 * Runs a Model on the terminal in one event loop: input, resizes, command results and Call steps
 * from other threads all become messages on one shared queue, and Run's thread alone drains it,
 * updating the model and rendering once per batch. Commands run on detached threads and post their
 * result back; an exception in one is rethrown by Run. Once the program has ended, Push refuses
 * messages and queued steps finish as not run, so Call returns instead of waiting forever.
 */
#include "internal/ui/term/program.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "internal/error.h"
#include "internal/ui/term/input.h"
#include "internal/ui/term/probe.h"
#include "internal/ui/term/renderer.h"
#include "internal/ui/term/tty.h"
#include "internal/write_all.h"

namespace orvo::ui::term {
namespace {

struct ResizeMsg {};
struct InputEndMsg {
  std::string error;
};
struct FailureMsg {
  std::exception_ptr error;
};

// A step handed over by Call, with the flag its caller waits on.
struct Step {
  std::function<void()> run;
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool ran = false;
};
struct StepMsg {
  std::shared_ptr<Step> step;
};

void Finish(Step& step, bool ran) {
  std::lock_guard lock(step.mutex);
  step.done = true;
  step.ran = ran;
  step.done_changed.notify_all();
}

}  // namespace

// Held through shared_ptr by the Program, command threads and input callbacks, so threads that
// outlive Run can still push; after End their messages are dropped.
struct Program::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Msg> queue;
  bool ended = false;

  bool Push(Msg msg) {
    std::lock_guard lock(mutex);
    if (ended) return false;
    queue.push_back(std::move(msg));
    changed.notify_one();
    return true;
  }

  std::deque<Msg> TakeAll() {
    std::unique_lock lock(mutex);
    // Waits for at least one message, then takes the whole queue so a burst costs one render.
    changed.wait(lock, [this] { return !queue.empty(); });
    return std::exchange(queue, {});
  }

  // Ends the program; steps still queued are reported as not run.
  void End() {
    std::deque<Msg> left;
    {
      std::lock_guard lock(mutex);
      ended = true;
      left = std::exchange(queue, {});
    }
    for (Msg& msg : left) {
      if (auto* step = std::any_cast<StepMsg>(&msg)) Finish(*step->step, false);
    }
  }
};

Cmd Quit() {
  return [] { return Msg(QuitMsg{}); };
}

// Empty commands are dropped, a single one is returned as it is, and several become a BatchMsg
// whose commands Run dispatches each on its own thread.
Cmd Batch(std::vector<Cmd> cmds) {
  std::erase_if(cmds, [](const Cmd& cmd) { return !cmd; });
  if (cmds.empty()) return {};
  if (cmds.size() == 1) return cmds.front();
  return [cmds = std::move(cmds)] { return Msg(BatchMsg{cmds}); };
}

// The sleep blocks only the command's own thread, since Run runs each command on a detached
// thread.
Cmd Tick(std::chrono::milliseconds delay, std::function<Msg()> make) {
  return [delay, make = std::move(make)] {
    std::this_thread::sleep_for(delay);
    return make();
  };
}

Program::Program(ProgramOptions options) : options_(options), shared_(std::make_shared<Shared>()) {}

Program::~Program() { shared_->End(); }

bool Program::Send(Msg msg) { return shared_->Push(std::move(msg)); }

void Program::Quit() { Send(QuitMsg{}); }

// Blocks until the loop has run the step, or returns false without running it if the program ended
// first. Called from Run's own thread it would wait on itself.
bool Program::Call(std::function<void()> step) {
  auto pending = std::make_shared<Step>();
  pending->run = std::move(step);
  if (!shared_->Push(StepMsg{pending})) return false;
  std::unique_lock lock(pending->mutex);
  pending->done_changed.wait(lock, [&] { return pending->done; });
  return pending->ran;
}

void Program::Run(Model& model) {
  // However Run ends, also when the view cannot start, the program has ended: a task that
  // hands it a step, now or later, gets false instead of waiting for a loop that never runs.
  struct EndOnExit {
    Shared& shared;
    ~EndOnExit() { shared.End(); }
  } end_on_exit{*shared_};
  const Probe& probe = CurrentProbe();
  // Both descriptors must be terminals before the guard below touches any mode.
  for (int fd : {options_.input_fd, options_.output_fd}) {
    if (!probe.is_terminal(fd)) throw Error(DescriptorName(fd) + " is not a terminal");
  }
  // The output's size first, then the input's, then 80 by 24 when neither reports one.
  auto measure = [&] {
    return probe.size(options_.output_fd)
        .value_or(probe.size(options_.input_fd).value_or(Size{80, 24}));
  };
  std::shared_ptr<Shared> shared = shared_;
  // Results and exceptions return through the queue, so only Run's thread ever touches the model.
  auto dispatch = [shared](Cmd cmd) {
    if (!cmd) return;
    std::thread([shared, cmd = std::move(cmd)] {
      try {
        Msg msg = cmd();
        if (msg.has_value()) shared->Push(std::move(msg));
      } catch (...) {
        shared->Push(FailureMsg{std::current_exception()});
      }
    }).detach();
  };

  TerminalGuard guard(options_.input_fd, options_.output_fd,
                      TerminalModes{.alt_screen = options_.alt_screen, .mouse = options_.mouse});
  std::unique_ptr<Renderer> renderer;
  if (options_.alt_screen) {
    renderer = std::make_unique<AltScreenRenderer>();
  } else {
    renderer = std::make_unique<InlineRenderer>();
  }
  const int out = options_.output_fd;
  Size size = measure();
  bool drawn = false;
  try {
    WriteAll(out, renderer->Start());
    // Pushed before Init's command and the input reader start, so the size is the first message
    // the model sees.
    shared->Push(WindowSizeMsg{size.width, size.height});
    dispatch(model.Init());
    InputReader reader(options_.input_fd,
                       {.key = [shared](Key key) { shared->Push(std::move(key)); },
                        .mouse = [shared](MouseMsg mouse) { shared->Push(mouse); },
                        .resize = [shared] { shared->Push(ResizeMsg{}); },
                        .end = [shared](std::string error) { shared->Push(InputEndMsg{error}); }});
    WriteAll(out, renderer->Render(model.View(), size));
    drawn = true;
    bool quit = false;
    while (!quit) {
      // Once QuitMsg is seen, later messages in the batch are dropped, except steps, which finish
      // as not run so their callers wake.
      for (Msg& msg : shared->TakeAll()) {
        if (quit) {
          if (auto* step = std::any_cast<StepMsg>(&msg)) Finish(*step->step, false);
          continue;
        }
        if (std::any_cast<QuitMsg>(&msg) != nullptr) {
          quit = true;
        } else if (auto* batch = std::any_cast<BatchMsg>(&msg)) {
          for (Cmd& cmd : batch->cmds) dispatch(std::move(cmd));
        } else if (auto* step = std::any_cast<StepMsg>(&msg)) {
          step->step->run();
          Finish(*step->step, true);
        } else if (auto* failure = std::any_cast<FailureMsg>(&msg)) {
          // A failed command or the input's end stops the loop by throwing; the catch below leaves
          // the last drawn view on screen.
          std::rethrow_exception(failure->error);
        } else if (auto* end = std::any_cast<InputEndMsg>(&msg)) {
          throw Error(end->error);
        } else if (std::any_cast<ResizeMsg>(&msg) != nullptr) {
          size = measure();
          renderer->Invalidate();
          dispatch(model.Update(WindowSizeMsg{size.width, size.height}));
        } else {
          dispatch(model.Update(msg));
        }
      }
      // The view is built and rendered once per drained batch, not once per message.
      const std::string view = model.View();
      if (quit) {
        WriteAll(out, renderer->Render(view, size));
        // The final view is drawn, then kept only when keep_view is set and it is not empty.
        WriteAll(out, renderer->Finish(options_.keep_view && !view.empty()));
      } else {
        WriteAll(out, renderer->Render(view, size));
      }
    }
  } catch (...) {
    // Ending before Finish makes any Call waiting or arriving during cleanup return false;
    // EndOnExit's later End finds the queue already empty.
    shared->End();
    if (drawn) WriteAll(out, renderer->Finish(true));
    throw;
  }
  shared->End();
}

}  // namespace orvo::ui::term
