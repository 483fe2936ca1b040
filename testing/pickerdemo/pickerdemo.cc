// Runs the instance picker against an in-process fake platform, for tests that drive it in a
// terminal: prints "picked <id>" or "Error: <text>" (exit 1), and writes the platform's call log
// as JSON lines to the file named by the first argument.
#include <fstream>
#include <iostream>

#include "internal/picker/resource.h"
#include "testing/fakeplatform/harness.h"

namespace {

constexpr const char* kScenario = R"({"methods": {
  "/corvana.stellarch.controlplane.v202310.InstanceService/Search": {"response": {"instances": [
    {"instanceId": "inst-aaaaaaaaaaaaaaaaa01", "name": "alpha shop", "outpostId": "eu1",
     "shopStatus": "SHOP_STATUS_LIVE"},
    {"instanceId": "inst-aaaaaaaaaaaaaaaaa02", "name": "beta shop", "outpostId": "eu1"},
    {"instanceId": "inst-aaaaaaaaaaaaaaaaa03", "name": "gamma shop", "outpostId": "us1"}]}}
}})";

}  // namespace

int main(int argc, char** argv) {
  using namespace orvo::picker;
  orvo::fakeplatform::Harness fake(kScenario);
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
