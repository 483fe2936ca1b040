// The tests' own Docker daemon (the orvo_dockerd CTest fixture, see dockerd.sh) as a test sees
// it: where it listens, the docker CLI against it, what containers it holds, and the names of
// the stand-in images it was given. Register a test that uses it with the DOCKER option of
// orvo_test or orvo_e2e_test, so that ctest starts the daemon first:
//
//   orvo_e2e_test(NAME shell_test SOURCES shell_test.cc DOCKER
//                 PROPERTIES FIXTURES_REQUIRED orvo_signin_peer)
//
// and give the program under test DockerEnv() in its environment. The daemon is Debian's, API
// 1.41; a pull test points the tool's image setting at LocalRegistry::Push (registry.h).
#pragma once

#include <string>
#include <vector>

#include "testing/process/run.h"

namespace orvo::testing_support::docker {

// Images made by the fixture, tagged with the names the tool runs by default. The shell image's
// entry point (and its `mysql` and `redis-cli`) print "program: NAME", one "arg: ..." per
// argument, one "env: NAME=value" per environment entry (sorted), for a first argument
// --defaults-extra-file=PATH "option-file: PATH mode OCTAL" and "option-file-line: ..." per
// line, then act as the echo shell: "ready", then "echo: LINE" per line, "size: ROWS COLS" for
// the line "size", "resized: ROWS COLS" on a window change, "interrupt" on Ctrl+C, "bye" at
// "exit" or the end of input. The web image serves port 8080 with a page (and output) of
// "standin web interface" and its ADMINER_ environment entries. Both end within 2 minutes.
inline constexpr char kMySQLImage[] = "mysql:lts";
inline constexpr char kRedisImage[] = "redis:7.4.1";
inline constexpr char kShellImage[] = "orvo-standin:shell";
inline constexpr char kWebStandinImage[] = "orvo-standin:web";
// The web interface's default image name, as the build was configured (ORVO_TEST_WEB_IMAGE).
std::string WebImage();

// "unix:///.../docker.sock" of the fixture's daemon. Throws std::runtime_error, saying how to
// run the test, when the fixture has not started it.
std::string DockerHost();
// DOCKER_HOST for the environment of a program the test runs (the tool, the docker CLI).
Env DockerEnv();
// The host's address on the daemon's bridge, docker0: what "host-gateway" (host.docker.internal)
// means inside a container, and where the tool's tunnels listen besides loopback. A listener a
// container must reach binds it.
std::string HostGatewayAddress();

// Runs Debian's docker CLI with `args` against the fixture's daemon.
Result Docker(const std::vector<std::string>& args, const std::string& stdin_text = "");
// As Docker, throwing std::runtime_error with its error output when it fails.
std::string DockerOrThrow(const std::vector<std::string>& args);

// The names of the daemon's containers, running or not, made from the image reference `image`
// as given at their creation (every container when empty). Tests run side by side on the one
// daemon: to assert that nothing is left behind, a test runs its own tag (TagImage) and lists
// by it.
std::vector<std::string> ListContainers(const std::string& image = "");
// Tags the image `source` (one of the stand-ins) also as `target`, e.g. a name of the test's own.
void TagImage(const std::string& source, const std::string& target);
// Whether the daemon holds the image `reference`.
bool HasImage(const std::string& reference);

}  // namespace orvo::testing_support::docker
