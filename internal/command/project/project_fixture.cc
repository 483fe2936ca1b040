/*
 * Provides the end-to-end fixture for the project commands. The constructor builds repo/.git and
 * repo/services/sub in a scratch tree, writes AWS config and credentials files where every profile
 * uses the fixture's key, and starts an empty fake cloud. Run starts the orvo binary through env
 * and timeout with the environment from Settings. Settings reads the current fake cloud's URL, so
 * a test that restarts the cloud should do so before Run.
 */
#include "internal/command/project/project_fixture.h"

namespace orvo::command::projectcmd {

namespace fs = std::filesystem;
using testing_support::Env;

std::string WithoutControls(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only ESC followed by "[" starts a sequence; a lone ESC is kept. For "\x1b[1;32mok\r\n", the
    // loop skips "1;32", lands on the final byte "m", and the ++i steps past it, giving "ok\n".
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
      i = end;
      continue;
    }
    if (text[i] != '\r') plain += text[i];
  }
  return plain;
}

ProjectTest::ProjectTest()
    : repo_(fs::canonical(tree_.path()) / "repo"), project_(repo_ / "services") {
  fs::create_directories(repo_ / ".git");
  fs::create_directories(project_ / "sub");
  // Every profile the tests name reaches the fake cloud with the same key.
  std::string config, credentials;
  for (auto [profile, region] : {std::pair{"global_resources", "eu-central-1"},
                                 {"api-staging", "eu-central-1"},
                                 {"api-production", "eu-central-1"},
                                 {"fn-staging", "eu-central-1"},
                                 {"op1", "eu-west-1"},
                                 {"op2", "us-west-2"}}) {
    config += std::string("[profile ") + profile + "]\nregion = " + region + "\n";
    credentials += std::string("[") + profile + "]\naws_access_key_id = " + kAccessKey +
                   "\naws_secret_access_key = " + kSecretKey + "\n";
  }
  testing_support::WriteFile(home() / ".aws" / "config", config);
  testing_support::WriteFile(home() / ".aws" / "credentials", credentials);
  StartCloud(nlohmann::json::object());
}

fakeaws::FakeAws& ProjectTest::StartCloud(nlohmann::json data) {
  // Adds the fixture's key to any data, overwriting an entry of the same id, so the written
  // profiles always authenticate.
  data["keys"][kAccessKey] = {{"secret", kSecretKey}};
  // The previous fake cloud is destroyed before the new one is built, so two never coexist.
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
  // Defaults to project()/sub, so orvo finds ".orvo.yaml" one level up and ".git" two levels up.
  // timeout ends the run after 120 seconds and kills it 5 seconds later.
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
