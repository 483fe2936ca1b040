/*
 * Tests docker::Run through RunSeams, with every seam replaced. The engine client is the fixture's
 * MemoryEngine, held by a no-op deleter. The terminal forwards to a FakeTerminal the fixture
 * keeps, interrupts arrive already stopped, local time is fixed, and tar archives are plain text
 * "name|octal mode|content". Because the stop token is stopped before the run, each run goes from
 * its start straight to the kill and the idle-connection close. The tests check the order of
 * engine calls, the container settings, error texts prefixed by their step, and what reaches the
 * output stream.
 */
#include "internal/docker/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "internal/docker/shells.h"
#include "testing/memoryengine/memory_engine.h"

namespace orvo::docker {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using testing_support::MemoryEngine;

// Records each FollowSize and Stream call under the mutex, so calls made from more than one thread
// are recorded whole; the test that sees both compares them unordered.
class FakeTerminal : public Terminal {
 public:
  // False makes Run create the container without tty or console size and skip FollowSize.
  bool is_terminal = true;
  std::string stream_failure;  // Stream throws it when set
  std::mutex mutex;
  std::vector<std::string> calls;

  bool InputIsTerminal() const override { return is_terminal; }
  // Fixed 40x120, which shows up as "ContainerResize id-1 40x120" and in the created console_size.
  engine::ConsoleSize Size() const override { return {.height = 40, .width = 120}; }
  void FollowSize(std::stop_token, std::shared_ptr<engine::Client>,
                  const std::string& id) override {
    Record("FollowSize " + id);
  }
  void Stream(std::stop_token, std::shared_ptr<engine::Connection> attach, bool tty) override {
    Record(std::string("Stream ") + (attach ? "attached" : "none") + (tty ? " tty" : ""));
    // Throws after recording, so a failing Stream call is still listed in calls.
    if (!stream_failure.empty()) throw Error(stream_failure);
  }

 private:
  void Record(const std::string& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }
};

// Its token has stopped already: the run goes straight from the start to the kill.
class InterruptedAlready : public Interrupts {
 public:
  // The stop is requested in the constructor, so the token is stopped before Run ever reads it.
  InterruptedAlready() { source_.request_stop(); }
  std::stop_token token() const override { return source_.get_token(); }

 private:
  std::stop_source source_;
};

class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    // The no-op deleter leaves engine_ to the fixture; every run in a test uses this same engine,
    // so its calls accumulate unless a test resets it.
    seams_.make_client = [this] { return std::shared_ptr<engine::Client>(&engine_, [](auto*) {}); };
    // Run is given a terminal it owns and may destroy; forwarding lets terminal_ outlive the run
    // so its calls can be read afterwards.
    seams_.make_terminal = [this](int, std::ostream&) {
      return std::unique_ptr<Terminal>(new ForwardingTerminal(terminal_));
    };
    seams_.catch_interrupts = [](std::stop_token) -> std::unique_ptr<Interrupts> {
      return std::make_unique<InterruptedAlready>();
    };
    seams_.local_time = testing_support::FixedLocalTime;
    // With this tar form, mode 0600 reads "600" in uploaded_tar and the content is compared as
    // text.
    seams_.make_tar = [](const std::string& name, const std::string& content, int mode) {
      std::ostringstream tar;
      tar << name << "|" << std::oct << mode << "|" << content;
      return tar.str();
    };
  }

  // The fixture keeps the terminal so the test can read what it saw after the run.
  struct ForwardingTerminal : Terminal {
    explicit ForwardingTerminal(FakeTerminal& to) : to(to) {}
    bool InputIsTerminal() const override { return to.InputIsTerminal(); }
    engine::ConsoleSize Size() const override { return to.Size(); }
    void FollowSize(std::stop_token s, std::shared_ptr<engine::Client> c,
                    const std::string& id) override {
      to.FollowSize(s, std::move(c), id);
    }
    void Stream(std::stop_token s, std::shared_ptr<engine::Connection> a, bool tty) override {
      to.Stream(s, std::move(a), tty);
    }
    FakeTerminal& to;
  };

  // An empty stop token; stopping comes only from the interrupts seam.
  void RunIt(const RunConfig& config) { docker::Run({}, config, seams_); }

  // The default password holds a quote, so the option file's escaping shows: it is stored as
  // password="s3cr\"et".
  RunConfig MySQL(const std::string& password = "s3cr\"et") {
    return MySQLShellConfig({.username = "app",
                             .password = password,
                             .database = "shop",
                             .out = out_,
                             .in = 0,
                             .port = "40123"},
                            "mysql:lts");
  }

  MemoryEngine engine_;
  FakeTerminal terminal_;
  RunSeams seams_;
  std::ostringstream out_;
};

// The option file is copied before attach and start, so it is in the container before mysql reads
// it, and the password appears only in the tar, never in cmd, env or output.
TEST_F(RunTest, MySQLShellUploadsThePasswordBeforeTheStartAndKeepsItOffTheCommandLine) {
  RunIt(MySQL());
  EXPECT_THAT(engine_.calls,
              ElementsAre("ImageExists mysql:lts", "ContainerCreate mysql20240305140702",
                          "CopyToContainer id-1 /tmp", "ContainerAttach id-1",
                          "ContainerStart id-1", "ContainerResize id-1 40x120",
                          "ContainerKill id-1 SIGKILL", "CloseIdleConnections"));
  // The configuration of the last ContainerCreate the engine received.
  const auto& created = *engine_.created;
  EXPECT_EQ(created.image, "mysql:lts");
  EXPECT_EQ(created.entrypoint, std::vector<std::string>{"mysql"});
  // "-D shop -A" follow only because a database was given.
  EXPECT_EQ(created.cmd, (std::vector<std::string>{"--defaults-extra-file=/tmp/orvo-client.cnf",
                                                   "-h", "host.docker.internal", "-P", "40123",
                                                   "-u", "app", "-D", "shop", "-A"}));
  EXPECT_TRUE(created.env.empty());
  EXPECT_EQ(created.extra_hosts, std::vector<std::string>{"host.docker.internal:host-gateway"});
  EXPECT_TRUE(created.auto_remove);
  EXPECT_TRUE(created.tty);
  EXPECT_TRUE(created.open_stdin);
  ASSERT_TRUE(created.console_size);
  EXPECT_EQ(created.console_size->height, 40);
  EXPECT_EQ(created.console_size->width, 120);
  EXPECT_TRUE(created.port_bindings.empty());
  // Quoted with the inner quote backslash-escaped, under mode 600.
  EXPECT_EQ(engine_.uploaded_tar, "orvo-client.cnf|600|[client]\npassword=\"s3cr\\\"et\"\n");
  // Unordered because FollowSize and Stream may be recorded in either order.
  EXPECT_THAT(terminal_.calls, UnorderedElementsAre("FollowSize id-1", "Stream attached tty"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("s3cr")));
}

// Piped input: no tty, no console size and no FollowSize, yet stdin stays open so the piped text
// still reaches the container.
TEST_F(RunTest, PipedInputRunsWithoutTerminalOrConsoleSize) {
  terminal_.is_terminal = false;
  RunIt(MySQL());
  EXPECT_FALSE(engine_.created->tty);
  EXPECT_TRUE(engine_.created->open_stdin);
  EXPECT_FALSE(engine_.created->console_size);
  EXPECT_THAT(terminal_.calls, ElementsAre("Stream attached"));
}

// Layer ids are cut to 12 characters ("0123456789abcdef" shows as "0123456789ab"), a shorter id is
// shown whole, the first status names the tag and gets no bar, and 10 of 10 shows "100 %".
TEST_F(RunTest, PullsAMissingImageWithABarPerLayer) {
  engine_.image_present = false;
  engine_.pull_stream =
      R"({"status":"Pulling from library/redis","id":"7.4.1"})"
      R"({"status":"Downloading","id":"0123456789abcdef","progressDetail":{"current":50,"total":100}})"
      R"({"status":"Downloading","id":"short","progressDetail":{"current":10,"total":10}})"
      R"({"status":"Download complete","id":"0123456789abcdef","progressDetail":{}})";
  RunIt(RedisShellConfig(out_, 0, "", "redis:7.4.1"));
  EXPECT_THAT(engine_.calls,
              ElementsAre("ImageExists redis:7.4.1", "ImagePull redis:7.4.1",
                          "ContainerCreate redis20240305140702", "ContainerAttach id-1",
                          "ContainerStart id-1", "ContainerResize id-1 40x120",
                          "ContainerKill id-1 SIGKILL", "CloseIdleConnections"));
  // The pull stream is closed once it has been read.
  EXPECT_TRUE(engine_.pull_closed);
  EXPECT_THAT(out_.str(), HasSubstr("Pulling image redis:7.4.1...\n"));
  EXPECT_THAT(out_.str(), HasSubstr("Layer 0123456789ab: "));
  EXPECT_THAT(out_.str(), HasSubstr("Layer short: "));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Layer 7.4.1")));
  EXPECT_THAT(out_.str(), HasSubstr("100 %"));
}

TEST_F(RunTest, PresentImageShowsNoPull) {
  RunIt(RedisShellConfig(out_, 0, "", "redis:7.4.1"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Pulling image")));
}

// With two names taken, the first try has no suffix and the next tries add -2 and -3; the engine
// then holds 100 taken names, so each of ten tries fails and the last conflict text is the error.
TEST_F(RunTest, ATakenNameIsFollowedByACounter) {
  engine_.taken_names = 2;
  RunIt(RedisShellConfig(out_, 0, "", "redis:7.4.1"));
  EXPECT_THAT(
      engine_.calls,
      IsSupersetOf({"ContainerCreate redis20240305140702", "ContainerCreate redis20240305140702-2",
                    "ContainerCreate redis20240305140702-3", "ContainerStart id-1"}));
  EXPECT_EQ(engine_.created->name, "redis20240305140702-3");

  MemoryEngine full;
  full.taken_names = 100;
  seams_.make_client = [&] { return std::shared_ptr<engine::Client>(&full, [](auto*) {}); };
  try {
    RunIt(RedisShellConfig(out_, 0, "", "redis:7.4.1"));
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "create container: Conflict. The container name \"/redis20240305140702-10\" is "
              "already in use");
  }
  EXPECT_EQ(full.taken_names, 90);  // ten tries
  EXPECT_THAT(full.calls, Not(::testing::Contains(HasSubstr("ContainerStart"))));
}

// Each case fails before a container exists: a pull stream with an error, truncated pull JSON, or
// a failing ImagePull, ImageExists or ContainerCreate; no kill follows and the pull stream is
// closed exactly when one was opened.
TEST_F(RunTest, FailuresBeforeTheContainerExistCreateNothing) {
  struct Case {
    std::string pull_stream;
    std::optional<std::string> fail_on;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {R"({"status":"Pulling"}{"errorDetail":{"message":"x"},"error":"manifest unknown"})",
            {},
            "ensure image exists: failed to pull image: manifest unknown"},
           {R"({"status":"Pulling"} {"id":)",
            {},
            "ensure image exists: error decoding image pull progress: unexpected EOF"},
           {"", "ImagePull redis:7.4.1",
            "ensure image exists: failed to pull image: engine said no"},
           {"", "ImageExists redis:7.4.1",
            "ensure image exists: failed to inspect image: engine said no"},
           {"", "ContainerCreate redis20240305140702", "create container: engine said no"},
       }) {
    // A new engine per case keeps calls and flags from carrying over; make_client captures it by
    // reference, which holds because the run ends within the iteration.
    MemoryEngine engine;
    engine.image_present = false;
    engine.pull_stream = c.pull_stream;
    engine.fail_on = c.fail_on;
    seams_.make_client = [&] { return std::shared_ptr<engine::Client>(&engine, [](auto*) {}); };
    try {
      RunIt(RedisShellConfig(out_, 0, "", "redis:7.4.1"));
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_THAT(engine.calls, Not(::testing::Contains(HasSubstr("ContainerKill"))));
    EXPECT_EQ(engine.pull_closed, engine.pulled);
  }
}

// The client's own error text is kept and prefixed with "create Docker client: ".
TEST_F(RunTest, AnEngineThatCannotBeMadeIsNamedByItsStep) {
  seams_.make_client = []() -> std::shared_ptr<engine::Client> {
    throw Error("unsupported DOCKER_HOST \"ftp://x\"");
  };
  try {
    RunIt(MySQL());
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "create Docker client: unsupported DOCKER_HOST \"ftp://x\"");
  }
}

// Once the container exists, a failure in the upload, attach or start is thrown with its step's
// prefix after the container is killed.
TEST_F(RunTest, FailuresAfterTheCreateKillTheContainer) {
  struct Case {
    std::string fail_on;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {"CopyToContainer id-1 /tmp", "upload file to container: engine said no"},
           {"ContainerAttach id-1", "attach to container: engine said no"},
           {"ContainerStart id-1", "start container: engine said no"},
       }) {
    // Reassigning clears the previous case's calls, so back() shows only this run.
    engine_ = MemoryEngine{};
    engine_.fail_on = c.fail_on;
    try {
      RunIt(MySQL());
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(engine_.calls.back(), "ContainerKill id-1 SIGKILL") << c.fail_on;
  }
}

// A failed kill is not thrown: it is written in red, and CloseIdleConnections still runs as the
// last call.
TEST_F(RunTest, AFailedKillIsARedLineAndTheRunSucceeds) {
  engine_.fail_on = "ContainerKill id-1 SIGKILL";
  engine_.failure_text = "container id-1 is not running";
  RunIt(MySQL());
  EXPECT_THAT(out_.str(), HasSubstr("\x1b[31mError stopping container: container id-1 is not "
                                    "running"));
  EXPECT_EQ(engine_.calls.back(), "CloseIdleConnections");
}

// A stream error ending in EOF is the end of input and prints nothing; any other is printed as
// "Error streaming: ". out_ keeps the first run's text, so the first check must come before the
// second run.
TEST_F(RunTest, StreamingFailuresAreRedLinesExceptTheEndOfInput) {
  terminal_.stream_failure = "read unix @->/run/docker.sock: EOF";
  RunIt(MySQL());
  EXPECT_THAT(out_.str(), Not(HasSubstr("Error streaming")));
  terminal_.stream_failure = "broken pipe";
  RunIt(MySQL());
  EXPECT_THAT(out_.str(), HasSubstr("Error streaming: broken pipe"));
}

// Adminer runs without tty or stdin, so there is no attach, resize or terminal call; its empty
// prefix leaves only the time stamp as the name, and the web port is bound on loopback with "/tcp"
// added.
TEST_F(RunTest, AdminerRunsDetachedWithItsPortOnLoopback) {
  RunIt(AdminerConfig({.username = "app",
                       .password = "pw",
                       .database = "shop",
                       .design = "dracula",
                       .web_port = "48080",
                       .out = out_,
                       .database_port = ""},
                      "adminer:latest"));
  EXPECT_THAT(engine_.calls, ElementsAre("ImageExists adminer:latest",
                                         "ContainerCreate 20240305140702", "ContainerStart id-1",
                                         "ContainerKill id-1 SIGKILL", "CloseIdleConnections"));
  const auto& created = *engine_.created;
  EXPECT_FALSE(created.entrypoint);
  EXPECT_FALSE(created.cmd);
  EXPECT_FALSE(created.open_stdin);
  EXPECT_FALSE(created.tty);
  EXPECT_EQ(created.env,
            (std::vector<std::string>{"ADMINER_DESIGN=dracula",
                                      "ADMINER_DEFAULT_SERVER=host.docker.internal:3306",
                                      "ADMINER_DEFAULT_USER=app", "ADMINER_DEFAULT_PASSWORD=pw",
                                      "ADMINER_DEFAULT_DATABASE=shop"}));
  ASSERT_EQ(created.port_bindings.size(), 1u);
  EXPECT_EQ(created.port_bindings[0].host_ip, "127.0.0.1");
  EXPECT_EQ(created.port_bindings[0].host_port, "48080");
  EXPECT_EQ(created.port_bindings[0].container_port, "8080/tcp");
  EXPECT_TRUE(terminal_.calls.empty());
}

// The same config runs twice: first each binding is published with "/tcp" appended, then the
// disable flag drops them all.
TEST_F(RunTest, PublishesEveryBindingUnlessDisabled) {
  RunConfig config{.image_tag = "x",
                   .out = out_,
                   .port_bindings = {{"127.0.0.1", "1", "80"}, {"127.0.0.1", "2", "443"}}};
  RunIt(config);
  ASSERT_EQ(engine_.created->port_bindings.size(), 2u);
  EXPECT_EQ(engine_.created->port_bindings[1].container_port, "443/tcp");
  config.disable_port_bindings = true;
  RunIt(config);
  EXPECT_TRUE(engine_.created->port_bindings.empty());
}

// Empty ports take 6379 for Redis and 3306 for Adminer's server, Redis always disables port
// bindings, and MySQL without a database leaves out "-D" and "-A".
TEST(ShellConfigs, FillInTheDefaultPortsAndLeaveOutAnEmptyDatabase) {
  std::ostringstream out;
  EXPECT_EQ(RedisShellConfig(out, 0, "", "r").cmd,
            (std::vector<std::string>{"-h", "host.docker.internal", "-p", "6379"}));
  EXPECT_EQ(RedisShellConfig(out, 0, "40000", "r").cmd,
            (std::vector<std::string>{"-h", "host.docker.internal", "-p", "40000"}));
  EXPECT_TRUE(RedisShellConfig(out, 0, "", "r").disable_port_bindings);
  auto mysql =
      MySQLShellConfig({.username = "u", .password = "p", .out = out, .port = "3306"}, "m");
  EXPECT_EQ(mysql.cmd, (std::vector<std::string>{"--defaults-extra-file=/tmp/orvo-client.cnf", "-h",
                                                 "host.docker.internal", "-P", "3306", "-u", "u"}));
  EXPECT_EQ(AdminerConfig({.out = out, .database_port = "40001"}, "a").env[1],
            "ADMINER_DEFAULT_SERVER=host.docker.internal:40001");
}

}  // namespace
}  // namespace orvo::docker
