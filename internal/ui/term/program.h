// The event loop of interactive views, in the model/update/view shape: the program hands every
// key press, mouse event (when asked for) and size change to the model's Update, draws its View
// after each batch of messages, and runs the commands Update returns on threads of their own, whose
// results come back as messages. Background work reaches the loop through Send and Call, from any
// thread.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/mouse.h"

namespace orvo::ui::term {

// A message: a Key, a MouseMsg, a WindowSizeMsg, or any type a model defines for itself.
using Msg = std::any;
// Work whose result becomes a message (an empty result sends none). An empty Cmd is no command.
using Cmd = std::function<Msg()>;

struct WindowSizeMsg {
  int width = 0;
  int height = 0;
};

// Ends the program after the current message.
struct QuitMsg {};

// Several commands at once; Batch builds it.
struct BatchMsg {
  std::vector<Cmd> cmds;
};

Cmd Quit();
// One command for several: none when all are empty, the one itself when only one is not.
Cmd Batch(std::vector<Cmd> cmds);
// A message after a delay.
Cmd Tick(std::chrono::milliseconds delay, std::function<Msg()> make);

class Model {
 public:
  virtual ~Model() = default;
  // Runs once before the first view.
  virtual Cmd Init() { return {}; }
  virtual Cmd Update(const Msg& msg) = 0;
  virtual std::string View() const = 0;
};

struct ProgramOptions {
  int input_fd = 0;
  int output_fd = 1;
  // Full screen on the alternate screen; otherwise inline, below the cursor.
  bool alt_screen = false;
  // Inline only: leave the last view on the terminal. An empty last view leaves nothing.
  bool keep_view = true;
  // Mouse reporting on while the program runs: presses, releases and the wheel come as
  // MouseMsg. It is switched off again on every way out, a signal included.
  bool mouse = false;
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();

  // Runs `model` until it quits: Init, then a WindowSizeMsg, then every message. Runs once. Throws
  // orvo::Error when input or output is not a terminal (checked through the probe, before
  // anything is drawn) or when the terminal input ends; an exception of the model or of a
  // command passes through. The terminal is restored on every way out.
  void Run(Model& model);

  // Hands a message to the program, also before Run; false once the program has ended.
  bool Send(Msg msg);
  // Runs `step` on the event loop and waits until it ran; false, without running it, when the
  // program ended first. Must not be called from the loop itself.
  bool Call(std::function<void()> step);
  // Asks the program to end.
  void Quit();

 private:
  struct Shared;
  ProgramOptions options_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orvo::ui::term
