// The local shells as a user runs them: the data store behind the fake agent's tunnel, the
// client as a stand-in container on the tests' own Docker daemon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testing/docker/docker.h"
#include "testing/docker/registry.h"
#include "testing/e2e/scenario_builder.h"
#include "testing/mariadb/mariadb_server.h"
#include "testing/process/files.h"
#include "testing/redis/redis_server.h"
#include "testing/tunnel/tunnel_test.h"

namespace orvo::command::localshell {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::Env;
using testing_support::MariaDBServer;
namespace docker = testing_support::docker;

// Search lists this id and Get returns it on outpost op1, so the picker and the outpost lookup
// both see the same instance.
const std::string kInstanceId = "inst-shells0000000000001";
// The ANSI escape that starts red text, which the tool puts before a failed tunnel's line.
const std::string kRed = "\x1b[31m";

// The outpost's answer for database d1; cases that need the tunnel to fail pass a failure answer
// in its place.
json DatabaseAnswer() {
  return {{"response", {{"database", {{"id", "d1"}, {"primaryEndpoint", "db.rw"}}}}}};
}

// The platform's answers for an instance on outpost op1 whose database d1 has `password`.
json InstanceMethods(const std::string& password, json database = DatabaseAnswer()) {
  // Search offers shop-a to the picker, and Get names op1, the outpost that serves the credentials
  // and database calls.
  json instance = {{"instanceId", kInstanceId}, {"name", "shop-a"}, {"outpostId", "op1"}};
  return {{testing_support::ControlplaneMethod("InstanceService/Search"),
           {{"response", {{"instances", {instance}}}}}},
          {testing_support::ControlplaneMethod("InstanceService/Get"),
           {{"response", {{"instance", {{"instanceId", kInstanceId}, {"outpostId", "op1"}}}}}}},
          {testing_support::OutpostMethod("InstanceService/GetDatabaseCredentials"),
           {{"response",
             {{"databaseUsername", MariaDBServer::kUser},
              {"databasePassword", password},
              {"databaseName", MariaDBServer::kDatabase},
              {"databaseId", "d1"}}}}},
          {testing_support::OutpostMethod("DatabaseService/Get"), database}};
}

// A tag of this test's own, so only its containers are counted.
std::string OwnTag(const std::string& source, const std::string& name) {
  // The process id in the tag keeps parallel runs of the test from counting each other's
  // containers.
  std::string tag = "orvo-shells-test/" + name + ":" + std::to_string(getpid());
  docker::TagImage(source, tag);
  return tag;
}

// Reads the tool's output until a line holds `text`; false when the output ended first.
bool ReadUntil(testing_support::BackgroundProcess& orvo, const std::string& text) {
  // The loop ends when ReadLine gives an empty result, which is taken as the end of output.
  while (auto line = orvo.ReadLine()) {
    if (line->find(text) != std::string::npos) return true;
  }
  return false;
}

// Uses the TunnelTest fixture for the fakes, the agent and the helpers that run the tool.
class LocalShellTest : public testing_support::TunnelTest {};

TEST_F(LocalShellTest, RedisCliWithoutAnOutpostStartsNoTunnel) {
  Env env = StartFakes();
  // With ORVO_OUTPOST cleared, the command must stop before any request reaches the cloud fake and
  // before the agent sees any tunnel open.
  env["ORVO_OUTPOST"] = std::nullopt;
  auto r = Orvo({"cache", "redis-cli", "--cache-id", "c1"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: outpost is required\n");
  EXPECT_TRUE(cloud().Requests().empty());
  EXPECT_TRUE(agent().Events("open").empty());
}

TEST_F(LocalShellTest, AFailedTunnelIsARedLineAndEndsTheCommand) {
  struct Case {
    std::vector<std::string> args;
    json methods;
    std::string cause;
  };
  // In each case the outpost refuses the resource the tunnel needs, and the cause prefix names the
  // lookup that failed.
  const Case cases[] = {
      {{"cache", "redis-cli", "--cache-id", "c9"},
       {{testing_support::OutpostMethod("CacheService/Get"),
         testing_support::FailureAnswer("NOT_FOUND", "no c9")}},
       "get cache: "},
      {{"instance", "mysql-shell", "--instance-id", kInstanceId},
       InstanceMethods("hunter2-secret",
                       testing_support::FailureAnswer("NOT_FOUND", "no database d1")),
       "get database: "},
      {{"instance", "adminer", "--instance-id", kInstanceId},
       InstanceMethods("hunter2-secret",
                       testing_support::FailureAnswer("NOT_FOUND", "no database d1")),
       "get database: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Env env = StartFakes({}, c.methods);
    auto r = Orvo(c.args, env);
    EXPECT_EQ(r.status, 1);
    // The tunnel thread prints the red line, and the command then ends with the short error on
    // stderr.
    EXPECT_THAT(r.out, HasSubstr(kRed + "Tunnel failed: " + c.cause));
    EXPECT_EQ(r.err, "Error: tunnel failed\n");
    // The password from the credentials must not appear in any output, even on failure.
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("hunter2")));
  }
}

TEST_F(LocalShellTest, RedisCliRunsTheClientAtTheTunnelsPortAndLeavesNothing) {
  testing_support::RedisServer redis;
  const std::string image = OwnTag(docker::kRedisImage, "redis-cli");
  // The cache has distinct primary and reader endpoints, so the session's host parameter shows
  // which one a run picked.
  const json cache = {
      {"response",
       {{"cache", {{"id", "c1"}, {"primaryEndpoint", "c.rw"}, {"readerEndpoint", "c.ro"}}}}}};
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "primary");
    // The fake agent forwards to the local redis-server, so the client in the container reaches a
    // real server through the tunnel.
    Env env = StartFakes({"-dest=127.0.0.1:" + redis.port()},
                         {{testing_support::OutpostMethod("CacheService/Get"), cache}});
    env.merge(docker::DockerEnv());
    env["ORVO_REDIS-SHELL-IMAGE"] = image;
    std::vector<std::string> args = {"cache", "redis-cli", "--cache-id", "c1"};
    if (read_only) args.push_back("--readonly");
    auto orvo = StartOrvo(args, env);
    ASSERT_TRUE(ReadUntil(*orvo, "bye")) << orvo->Stdout() << orvo->Stderr();
    // An interrupt is the normal way to end the tool, so exit status 0 is expected.
    EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
    const std::string out = orvo->Stdout();
    // The client reaches the tunnel's port on the host through host.docker.internal.
    EXPECT_THAT(out,
                HasSubstr("program: redis-cli\narg: -h\narg: host.docker.internal\narg: -p\n"));
    EXPECT_THAT(out, Not(HasSubstr("arg: 6379")));  // a random port by default
    // No container of the test's own image may remain after the run.
    EXPECT_TRUE(docker::ListContainers(image).empty());
    EXPECT_EQ(Flags(), std::vector<uint32_t>{2});  // the tunnel was ended, not dropped
    // Exactly one tunnel session starts per run.
    auto started = cloud().Requests("StartSession");
    ASSERT_EQ(started.size(), 1u);
    // The reader endpoint is used only with --readonly.
    EXPECT_EQ(started[0]["params"]["Parameters"]["host"], json{read_only ? "c.ro" : "c.rw"});
  }
}

// redis-cli against a real redis-server behind the tunnel, with the image `image`.
class LocalShellPullTest : public LocalShellTest {
 protected:
  // Starts fakes that forward to the fixture's redis-server and points the tool at the image under
  // test.
  Env RedisCliEnv(const std::string& image) {
    const json cache = {{"response", {{"cache", {{"id", "c1"}, {"primaryEndpoint", "c.rw"}}}}}};
    Env env = StartFakes({"-dest=127.0.0.1:" + redis_.port()},
                         {{testing_support::OutpostMethod("CacheService/Get"), cache}});
    env.merge(docker::DockerEnv());
    env["ORVO_REDIS-SHELL-IMAGE"] = image;
    return env;
  }

  testing_support::RedisServer redis_;
  // A local registry lets tests push images the daemon does not have yet, and break them.
  docker::LocalRegistry registry_;
  const std::vector<std::string> args_ = {"cache", "redis-cli", "--cache-id", "c1"};
};

TEST_F(LocalShellPullTest, AMissingImageIsPulledWithABarPerLayer) {
  // The image exists only in the registry, so the tool has to pull it before it can run the
  // client.
  const std::string image = registry_.Push("redis-cli", "pulled");
  auto orvo = StartOrvo(args_, RedisCliEnv(image));
  ASSERT_TRUE(ReadUntil(*orvo, "bye")) << orvo->Stdout() << orvo->Stderr();
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  const std::string out = orvo->Stdout();
  EXPECT_THAT(out, HasSubstr("Pulling image " + image + "...\n"));
  EXPECT_THAT(out, HasSubstr("Layer "));
  EXPECT_THAT(out, HasSubstr("program: redis-cli"));
  EXPECT_TRUE(docker::ListContainers(image).empty());
}

TEST_F(LocalShellPullTest, AFailedPullEndsTheCommandBeforeAnyContainer) {
  // One reference is never pushed; the other is pushed and then loses its layers, so the two pulls
  // fail in different ways.
  const std::string missing = registry_.Reference("redis-cli", "missing");
  const std::string broken = registry_.Push("redis-cli", "broken");
  registry_.DropLayers();
  for (const std::string& image : {missing, broken}) {
    SCOPED_TRACE(image);
    auto r = Orvo(args_, RedisCliEnv(image));
    EXPECT_EQ(r.status, 1);
    // Both failures surface from the image step, before any container is created.
    EXPECT_THAT(r.err, ::testing::StartsWith("Error: ensure image exists: failed to pull image: "));
    EXPECT_THAT(r.out, Not(HasSubstr("program: ")));
    EXPECT_TRUE(docker::ListContainers(image).empty());
  }
}

TEST_F(LocalShellTest, MySQLShellGetsItsPasswordOnlyInAPrivateOptionFile) {
  MariaDBServer database;
  database.Start();
  const std::string image = OwnTag(docker::kMySQLImage, "mysql-shell");
  Env env =
      StartFakes({"-dest=127.0.0.1:" + database.port()}, InstanceMethods(MariaDBServer::kPassword));
  env.merge(docker::DockerEnv());
  env["ORVO_MYSQL-SHELL-IMAGE"] = image;
  auto orvo =
      StartOrvo({"--verbose", "instance", "mysql-shell", "--instance-id", kInstanceId}, env);
  ASSERT_TRUE(ReadUntil(*orvo, "bye")) << orvo->Stdout() << orvo->Stderr();
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  const std::string out = orvo->Stdout();
  // The password reaches mysql only through the file named by --defaults-extra-file, which must
  // have mode 600.
  EXPECT_THAT(out, HasSubstr("program: mysql\narg: --defaults-extra-file="));
  EXPECT_THAT(out, HasSubstr(" mode 600\n"));
  EXPECT_THAT(out, HasSubstr("option-file-line: password=\"p@ss \\\"word\\\"#1\"\n"));
  EXPECT_THAT(out, HasSubstr("arg: -u\narg: app\narg: -D\narg: shop\narg: -A\n"));
  std::istringstream lines(out);
  // No argument or environment line of the client may hold any part of the password.
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("arg: ") || line.starts_with("env: ")) {
      EXPECT_THAT(line, Not(HasSubstr("word")));
    }
  }
  // The verbose log on stderr must not show it either.
  EXPECT_THAT(orvo->Stderr(), Not(HasSubstr("word")));
  EXPECT_TRUE(docker::ListContainers(image).empty());
}

TEST_F(LocalShellTest, AdminerOpensTheBrowserOnceTheWebInterfaceAnswers) {
  MariaDBServer database;
  database.Start();
  const std::string image = OwnTag(docker::WebImage(), "adminer");
  testing_support::ScratchDir bin;
  // The fake xdg-open records its arguments, and PATH below is set to this directory alone, so no
  // real browser can start.
  const auto opened = bin / "opened";
  testing_support::WriteFile(bin / "xdg-open",
                             "#!/bin/sh\necho \"$@\" > " + opened.string() + "\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  Env env =
      StartFakes({"-dest=127.0.0.1:" + database.port()}, InstanceMethods(MariaDBServer::kPassword));
  env.merge(docker::DockerEnv());
  env["ORVO_ADMINER-IMAGE"] = image;
  env["PATH"] = bin.path().string();
  auto orvo = StartOrvo({"instance", "adminer", "--instance-id", kInstanceId}, env);
  // Polls until the fake browser has written the URL; waitpid with WNOHANG returns 0 while the
  // tool still runs, so an early exit fails at once.
  while (!std::filesystem::exists(opened) || std::filesystem::file_size(opened) == 0) {
    ASSERT_EQ(waitpid(orvo->pid(), nullptr, WNOHANG), 0) << orvo->Stdout() << orvo->Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string url = testing_support::ReadFile(opened);
  // The URL names a local port chosen at run time.
  EXPECT_THAT(url, ::testing::MatchesRegex("http://localhost:[0-9]+/\n"));
  EXPECT_THAT(url, Not(HasSubstr(":8080/")));
  // Strips echo's trailing newline before fetching the page.
  const std::string page =
      testing_support::RunProgram({"/usr/bin/curl", "-s", url.substr(0, url.size() - 1)}).out;
  EXPECT_THAT(page, HasSubstr("standin web interface"));
  EXPECT_THAT(page, HasSubstr("ADMINER_DESIGN=dracula"));
  EXPECT_THAT(page, ::testing::ContainsRegex("ADMINER_DEFAULT_SERVER=host.docker.internal:[0-9]+"));
  EXPECT_THAT(page, HasSubstr("ADMINER_DEFAULT_USER=app"));
  EXPECT_THAT(page, HasSubstr("ADMINER_DEFAULT_DATABASE=shop"));
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  // Interrupting the tool must also remove the web container.
  EXPECT_TRUE(docker::ListContainers(image).empty());
}

}  // namespace
}  // namespace orvo::command::localshell
