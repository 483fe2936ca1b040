// A small program that runs one prompt, style or view of the terminal toolkit, for the tests
// that drive it in a real terminal. Answers go to standard output as "answer: ..." (lists
// joined by ","), failures as "error: ..." with exit status 1.
//
//   termdemo confirm TITLE yes|no
//   termdemo select TITLE DEFAULT OPTION...
//   termdemo multiselect TITLE CHOSEN,... OPTION...
//   termdemo input TITLE PREFILL [--given=V | --default=V]
//   termdemo selectone TITLE FLAG [--given=V | --default=V] OPTION...
//   termdemo styles
//   termdemo fullscreen     (a counter on the alternate screen; + counts, q quits)
//   termdemo mouse          (the last mouse event, full screen; q quits, f fails)
//   termdemo progress
//   termdemo spinner TITLE result|fail   (see SpinnerDemo)
//   termdemo scale CURRENT_WEB CURRENT_WORKER
//   termdemo rule RULE_ID METHOD PATH LIMIT IDENTIFIER,... STAGE
//
// With TERMDEMO_PIDFILE set, the process id is written there first.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "internal/error.h"
#include "internal/ui/prompts.h"
#include "internal/ui/styles.h"
#include "internal/ui/term/program.h"
#include "internal/ui/term/progress.h"
#include "internal/ui/term/style.h"
#include "internal/ui/term/table.h"
#include "testing/termdemo/toolkit_demos.h"

namespace {

using orvo::ui::term::Cmd;
using orvo::ui::term::Msg;

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (!text.empty()) {
    const size_t end = text.find(',', start);
    items.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

// A flag named `name` read from an optional "--given=V" or "--default=V" argument at `at`;
// returns the flag lookup and moves `at` past the argument.
orvo::ui::FlagLookup FlagFrom(const std::vector<std::string>& args, size_t& at,
                              const std::string& name) {
  orvo::ui::TextFlag flag;
  if (at < args.size() && args[at].starts_with("--given=")) {
    flag = {args[at++].substr(8), true};
  } else if (at < args.size() && args[at].starts_with("--default=")) {
    flag = {args[at++].substr(10), false};
  }
  return [flag, name](const std::string& asked) {
    if (asked != name) throw orvo::Error("flag accessed but not defined: " + asked);
    return flag;
  };
}

class Counter : public orvo::ui::term::Model {
 public:
  Cmd Update(const Msg& msg) override {
    if (const auto* key = std::any_cast<orvo::ui::term::Key>(&msg)) {
      if (key->Name() == "q") return orvo::ui::term::Quit();
      if (key->Name() == "+") ++count_;
    }
    if (const auto* size = std::any_cast<orvo::ui::term::WindowSizeMsg>(&msg)) {
      size_ = std::to_string(size->width) + "x" + std::to_string(size->height);
    }
    return {};
  }
  std::string View() const override {
    return orvo::ui::PickerTitleStyle.Render("Full screen") + "\n\ncount " +
           std::to_string(count_) + "\nsize " + size_;
  }

 private:
  int count_ = 0;
  std::string size_;
};

void Styles() {
  std::cout << orvo::ui::SuccessBoxStyle.Render("Done") << "\n"
            << orvo::ui::InfoBoxStyle.Render("Note") << "\n"
            << orvo::ui::WarningStyle.Render("Careful") << "\n"
            << orvo::ui::PickerTitleStyle.Render("Title") << "\n";
  orvo::ui::term::Table table(orvo::ui::LightTableStyle);
  table.SetHeader({"Name", "Keys"});
  table.AddRow({"漢字", 12});
  std::cout << table.Render() << "\n";
}

// Shows the last mouse event on the alternate screen.
class MouseEcho : public orvo::ui::term::Model {
 public:
  Cmd Update(const Msg& msg) override {
    namespace term = orvo::ui::term;
    if (const auto* key = std::any_cast<term::Key>(&msg)) {
      if (key->Name() == "q") return term::Quit();
      if (key->Name() == "f") throw orvo::Error("failed on purpose");
    }
    if (const auto* mouse = std::any_cast<term::MouseMsg>(&msg)) {
      constexpr const char* kActions[] = {"press", "release", "wheel", "motion"};
      last_ = std::string(kActions[static_cast<int>(mouse->action)]) + " button " +
              std::to_string(static_cast<int>(mouse->button)) + " at " + std::to_string(mouse->x) +
              "," + std::to_string(mouse->y);
    }
    return {};
  }
  std::string View() const override { return "mouse: " + last_; }

 private:
  std::string last_ = "none";
};

void Progress() {
  orvo::ui::term::ProgressOptions options;
  options.out = &std::cout;
  options.refresh = std::chrono::milliseconds(50);
  orvo::ui::term::Progress progress(options);
  std::vector<orvo::ui::term::Bar*> bars;
  for (const std::string name : {"api", "worker-service"}) {
    orvo::ui::term::BarOptions bar;
    bar.width = 20;
    bar.prepend = {orvo::ui::term::decor::Name(name, 14), orvo::ui::term::decor::Text(" ")};
    bar.append = {orvo::ui::term::decor::Text(" "), orvo::ui::term::decor::Counters()};
    bars.push_back(&progress.AddBar(4, bar));
  }
  for (int step = 0; step < 4; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (auto* bar : bars) bar->Increment();
  }
  progress.Wait();
}

void Answer(const std::string& answer) { std::cout << "answer: " << answer << std::endl; }

int Run(const std::vector<std::string>& args) {
  const std::string& what = args.at(0);
  if (what == "confirm") {
    Answer(orvo::ui::Confirm(args.at(1), args.at(2) == "yes") ? "true" : "false");
  } else if (what == "select") {
    const std::vector<std::string> options(args.begin() + 3, args.end());
    Answer(orvo::ui::Select(args.at(1), options, args.at(2)));
  } else if (what == "multiselect") {
    const std::vector<std::string> options(args.begin() + 3, args.end());
    Answer(Join(orvo::ui::MultiSelect(args.at(1), options, Split(args.at(2)))));
  } else if (what == "input") {
    size_t at = 3;
    const auto flags = FlagFrom(args, at, "name");
    Answer(orvo::ui::InputFlag(flags, "name", args.at(1), args.at(2)));
  } else if (what == "selectone") {
    size_t at = 3;
    const auto flags = FlagFrom(args, at, args.at(2));
    const std::vector<std::string> options(args.begin() + static_cast<long>(at), args.end());
    Answer(orvo::ui::SelectOneFlag(flags, args.at(2), options, args.at(1)));
  } else if (what == "styles") {
    Styles();
  } else if (what == "fullscreen") {
    Counter counter;
    orvo::ui::term::ProgramOptions options;
    options.alt_screen = true;
    orvo::ui::term::Program(options).Run(counter);
    std::cout << "fullscreen ended" << std::endl;
  } else if (what == "mouse") {
    MouseEcho echo;
    orvo::ui::term::Program(orvo::ui::term::ProgramOptions{.alt_screen = true, .mouse = true})
        .Run(echo);
    std::cout << "mouse ended" << std::endl;
  } else if (what == "progress") {
    Progress();
  } else if (what == "spinner") {
    Answer(orvo::testing::SpinnerDemo(args.at(1), args.at(2)));
  } else if (what == "scale") {
    Answer(Join(orvo::testing::ScaleDemo(args.at(1), args.at(2))));
  } else if (what == "rule") {
    Answer(Join(orvo::testing::RuleDemo(
        {args.at(1), args.at(2), args.at(3), args.at(4), Split(args.at(5)), args.at(6)})));
  } else {
    std::cerr << "unknown demo " << what << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* pidfile = std::getenv("TERMDEMO_PIDFILE")) {
    std::ofstream(pidfile) << getpid() << "\n";
  }
  if (argc < 2) {
    std::cerr << "usage: termdemo DEMO ARGS...\n";
    return 2;
  }
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cout << "error: " << error.what() << std::endl;
    return 1;
  }
}
