// Runs the instance picker against an in-process fake platform, for tests that drive it in a
// terminal: prints "picked <id>" or "Error: <text>" (exit 1), and writes the platform's call log
// as JSON lines to the file named by the first argument.
#include <fstream>
#include <iostream>

#include "internal/picker/resource.h"
#include "testing/e2e/scenario_builder.h"
#include "testing/fakeplatform/harness.h"

int main(int argc, char** argv) {
  using namespace orvo::picker;
  using orvo::testing_support::ControlplaneMethod;
  const auto instances = nlohmann::json::parse(R"(
      {"instances": [
        {"instanceId": "inst-aaaaaaaaaaaaaaaaa01", "name": "alpha shop",
         "outpostId": "eu1", "shopStatus": "SHOP_STATUS_LIVE"},
        {"instanceId": "inst-aaaaaaaaaaaaaaaaa02", "name": "beta shop", "outpostId": "eu1"},
        {"instanceId": "inst-aaaaaaaaaaaaaaaaa03", "name": "gamma shop", "outpostId": "us1"}]})");
  // A search for "shop" finds "delta shop" in place of "gamma shop", so that a test can see its
  // answer arrive.
  nlohmann::json shop = instances;
  shop["instances"][2] = {
      {"instanceId", "inst-aaaaaaaaaaaaaaaaa04"}, {"name", "delta shop"}, {"outpostId", "us1"}};
  orvo::fakeplatform::Harness fake(
      orvo::testing_support::ScenarioBuilder()
          .Answer(ControlplaneMethod("InstanceService/Search"), instances)
          .AnswerRequest(ControlplaneMethod("InstanceService/Search"), nlohmann::json::parse(R"(
              {"searchRequest": {"size": "100", "matchQuery": [{"value": "shop",
                "field": "INSTANCE_FIELD_INSTANCE_NAME", "caseInsensitive": true}]}})"),
                         shop)
          .Json());
  int status = 0;
  try {
    auto chosen = New<RecordPtr<InstanceKind>>(std::string(InstanceKind::kPrompt),
                                               SearchItems<InstanceKind>(fake.Channel(), ""));
    std::cout << "picked " << chosen->instance_id() << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error: " << error.what() << std::endl;
    status = 1;
  }
  if (argc > 1) {
    std::ofstream log(argv[1]);
    for (const auto& call : fake.Calls()) log << call.dump() << "\n";
  }
  return status;
}
