// The end-to-end fixture of the project commands: a project tree with ".git" and ".orvo.yaml",
// the fake cloud with profiles pointing at it, and recording stand-ins for docker, goreleaser,
// golangci-lint and go first on PATH.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/standins/standins.h"

namespace orvo::command::projectcmd {

// `text` without carriage returns and terminal control sequences (ESC "[" ... final byte):
// colours and the cursor movements of redrawn progress lines.
std::string WithoutControls(std::string_view text);

class ProjectTest : public testing_support::OrvoTest {
 protected:
  static constexpr const char* kAccessKey = "AKIDPROJECT";
  static constexpr const char* kSecretKey = "project-secret-key";

  // Profiles global_resources, api-staging, api-production, fn-staging (eu-central-1), op1
  // (eu-west-1) and op2 (us-west-2), all with kAccessKey.
  ProjectTest();

  // Starts the fake cloud with `data` (keys are added), in place of one started before.
  fakeaws::FakeAws& StartCloud(nlohmann::json data);
  fakeaws::FakeAws& cloud() { return *cloud_; }

  // The repository (holds ".git"); the project directory below it holds ".orvo.yaml".
  const std::filesystem::path& repo() const { return repo_; }
  const std::filesystem::path& project() const { return project_; }
  void WriteProjectFile(const std::string& yaml) const;
  void WriteFile(const std::string& relative, const std::string& content) const;

  // Runs orvo in `cwd` (default: project()/sub) with the fake cloud, the stand-ins and `env`.
  testing_support::Result Run(const std::vector<std::string>& args,
                              const testing_support::Env& env = {},
                              const std::filesystem::path& cwd = {});
  // The settings of Run, for a test that starts orvo some other way.
  testing_support::Env Settings(const testing_support::Env& env = {}) const;

  testing_support::StandIns standins_{{"docker", "goreleaser", "golangci-lint", "go"}};

 private:
  testing_support::ScratchDir tree_;
  std::filesystem::path repo_;
  std::filesystem::path project_;
  std::unique_ptr<fakeaws::FakeAws> cloud_;
};

}  // namespace orvo::command::projectcmd
