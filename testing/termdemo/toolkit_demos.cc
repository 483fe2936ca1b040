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
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/select_field.h"
#include "internal/ui/term/spinner.h"
#include "internal/ui/term/validators.h"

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
        while (release != nullptr && !interrupted && access(release, F_OK) != 0) {
          changed.wait_for(lock, std::chrono::milliseconds(20));
        }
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
  auto web = std::make_shared<term::InputField>("Web", "Desired count", "", current_web);
  auto worker = std::make_shared<term::InputField>("Worker", "Desired count", "", current_worker);
  term::Form({term::Group{"Scaling Version", "", {web, worker}}}).Run();
  return {web->value(), worker->value()};
}

std::vector<std::string> RuleDemo(const RuleFlags& flags) {
  auto name = std::make_shared<term::InputField>(
      "Technical name",
      "Unique identifier for the rule. This is used to reference the rule in other commands.",
      flags.rule_id);
  name->SetValidate(term::MinLength(3));
  auto method = std::make_shared<term::SelectField>(
      "HTTP method", term::OptionsOf({"GET", "POST", "PUT", "DELETE", "PATCH"}), flags.method);
  auto path = std::make_shared<term::InputField>(
      "HTTP path", "Path to attach the rule to, e.g. /api/_action/send", flags.path);
  path->SetValidate(term::MinLength(1));
  auto limit = std::make_shared<term::InputField>(
      "Limit <count>/<duration>",
      "Format is '<count>/<duration>', where duration can be s (second), m (minute), h (hour).",
      flags.limit);
  limit->SetValidate(term::MinLength(3));
  auto identifiers = std::make_shared<term::MultiSelectField>(
      "Request Identifiers",
      std::vector<term::Option>{{"Limits per request host/domain", "host"},
                                {"Limits per client IP", "client_ip"},
                                {"Limits per user agent", "useragent"}},
      flags.identifiers,
      "Select identifiers to scope the rule. Multiple identifiers can be selected.");
  identifiers->SetValidate([](const std::vector<std::string>& values) {
    return values.empty() ? "at least one identifier is required" : "";
  });
  auto stage = std::make_shared<term::SelectField>(
      "Stage", term::OptionsOf({"fetch", "recv"}), flags.stage,
      "Stage to attach the rule to. 'recv' is evaluated before resolving the instance, 'fetch' "
      "before fetching the response from the shop.");
  term::Form({term::Group{"", "", {name, method, path, limit, identifiers, stage}}}).Run();
  std::vector<std::string> answers = {name->value(), method->value(), path->value(), limit->value(),
                                      stage->value()};
  for (const std::string& value : identifiers->values()) answers.push_back(value);
  return answers;
}

}  // namespace orvo::testing
