// The end-to-end fixture of the project commands: a project tree with ".git" and ".orvo.yaml",
// the fake cloud with profiles pointing at it, and recording stand-ins for docker, goreleaser,
// golangci-lint and go first on PATH. Run starts orvo in project()/sub, signed in nowhere.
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

  // The settings of Run, the home, the fake cloud and the stand-ins, also for a test that starts
  // orvo some other way.
  testing_support::Env Settings() override;

  testing_support::StandIns standins_{{"docker", "goreleaser", "golangci-lint", "go"}};

 private:
  testing_support::ScratchDir tree_;
  std::filesystem::path repo_;
  std::filesystem::path project_;
  std::unique_ptr<fakeaws::FakeAws> cloud_;
};

}  // namespace orvo::command::projectcmd
