#include "internal/command/project/project_fixture.h"

namespace orvo::command::projectcmd {

namespace fs = std::filesystem;
using testing_support::Env;

ProjectTest::ProjectTest()
    : repo_(fs::canonical(tree_.path()) / "repo"), project_(repo_ / "services") {
  fs::create_directories(repo_ / ".git");
  fs::create_directories(project_ / "sub");
  // Every profile the tests name reaches the fake cloud with the same key.
  std::string config, credentials;
  for (const char* profile :
       {"global_resources", "api-staging", "api-production", "fn-staging", "op1", "op2"}) {
    config += std::string("[profile ") + profile + "]\nregion = eu-central-1\n";
    credentials += std::string("[") + profile + "]\naws_access_key_id = " + kAccessKey +
                   "\naws_secret_access_key = " + kSecretKey + "\n";
  }
  testing_support::WriteFile(home() / ".aws" / "config", config);
  testing_support::WriteFile(home() / ".aws" / "credentials", credentials);
  StartCloud(nlohmann::json::object());
}

fakeaws::FakeAws& ProjectTest::StartCloud(nlohmann::json data) {
  data["keys"][kAccessKey] = {{"secret", kSecretKey}};
  cloud_.reset();
  cloud_ = std::make_unique<fakeaws::FakeAws>(data);
  return *cloud_;
}

void ProjectTest::WriteProjectFile(const std::string& yaml) const {
  testing_support::WriteFile(project_ / ".orvo.yaml", yaml);
}

void ProjectTest::WriteFile(const std::string& relative, const std::string& content) const {
  testing_support::WriteFile(project_ / relative, content);
}

Env ProjectTest::Settings(const Env& env) const {
  Env settings = {{"HOME", home().path().string()},
                  {"PATH", standins_.bin() + ":/usr/bin:/bin"},
                  {"AWS_ENDPOINT_URL", cloud_->url()}};
  for (const auto& [name, value] : env) settings[name] = value;
  return settings;
}

testing_support::Result ProjectTest::Run(const std::vector<std::string>& args, const Env& env,
                                         const fs::path& cwd) {
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "-C",
                                   (cwd.empty() ? project_ / "sub" : cwd).string(),
                                   "/usr/bin/timeout",
                                   "--kill-after=5",
                                   "120",
                                   ORVO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::RunProgram(argv, {.env = Settings(env), .clean_env = true});
}

}  // namespace orvo::command::projectcmd
