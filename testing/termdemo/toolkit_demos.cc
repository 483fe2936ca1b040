/*
 * Produces termdemo's answers for the spinner and two multi-field forms. SpinnerDemo's action
 * sleeps on a condition variable that the spinner's interrupt callback signals under the same
 * mutex, and it rechecks the release file on every timeout. The form demos keep shared handles to
 * their fields, run a Form over them, and read the values afterward.
 */
#include "testing/termdemo/toolkit_demos.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "internal/error.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/input_field.h"
#include "internal/ui/term/spinner.h"

namespace orvo::testing {

namespace term = orvo::ui::term;

std::string SpinnerDemo(const std::string& title, const std::string& mode) {
  const char* release = std::getenv("TERMDEMO_RELEASE");
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupted = false;
  term::SpinnerOptions options;
  options.interrupt = [&] {
    std::lock_guard lock(mutex);
    interrupted = true;
    changed.notify_all();
  };
  return term::Spin(
      title,
      [&]() -> std::string {
        std::unique_lock lock(mutex);
        // The loop ends when the file exists or the interrupt came, and it does not wait at all
        // when TERMDEMO_RELEASE is unset. Nothing notifies on the file, so the 20 ms timeout is
        // what notices it.
        while (release != nullptr && !interrupted && access(release, F_OK) != 0) {
          changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        // The interrupt is checked before the mode, so an interrupted "fail" run returns empty
        // rather than throwing.
        if (interrupted) {
          std::cout << "action: interrupted" << std::endl;
          return "";
        }
        if (mode == "fail") throw Error("boom");
        return "created";
      },
      options);
}

std::vector<std::string> ScaleDemo(const std::string& current_web,
                                   const std::string& current_worker) {
  // Shared handles keep the fields alive after the temporary Form is gone, so their values can
  // still be read.
  auto web = std::make_shared<term::InputField>("Web", "Desired count", "", current_web);
  auto worker = std::make_shared<term::InputField>("Worker", "Desired count", "", current_worker);
  term::Form({term::Group{"Scaling Version", "", {web, worker}}}).Run();
  return {web->value(), worker->value()};
}

std::vector<std::string> RuleDemo(const command::ratelimitcmd::RuleFlags& flags) {
  command::ratelimitcmd::RuleForm form(flags);
  term::Form(form.groups).Run();
  std::vector<std::string> answers = {form.name->value(), form.method->value(), form.path->value(),
                                      form.limit->value(), form.stage->value()};
  // The identifiers come last, one answer for each chosen value, so the number of answers varies.
  for (const std::string& value : form.identifiers->values()) answers.push_back(value);
  return answers;
}

}  // namespace orvo::testing
