// The streamer on a real attach connection of the tests' own Docker daemon, to the stand-in echo
// shell: the engine's raw terminal stream and its framed streams, the end of input reaching the
// container, and the detach sequence.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "internal/docker/engine/engine_client.h"
#include "internal/docker/stream/stream.h"
#include "internal/unique_fd.h"
#include "internal/write_all.h"
#include "testing/docker/docker.h"
#include "testing/matchers/error_text.h"

namespace orvo::docker::stream {
namespace {

namespace fixture = testing_support::docker;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::ThrowsErrorText;

// An echo-shell container of this test process's own image name, attached and started; killed
// (and so removed) at the end.
class Session {
 public:
  Session(const std::string& what, bool tty)
      : image_("orvo-stream-test:" + what + "-" + std::to_string(getpid())),
        client_(engine::NewClient(engine::ParseDockerHost(fixture::DockerHost(), false))) {
    fixture::TagImage(fixture::kShellImage, image_);
    engine::ContainerConfig config;
    config.image = image_;
    config.tty = tty;
    config.open_stdin = true;
    config.auto_remove = true;
    id_ = client_->ContainerCreate(config);
    attach_ = client_->ContainerAttach(id_, true);
    client_->ContainerStart(id_);
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    input_.reset(fds[0]);
    typing_.reset(fds[1]);
  }
  ~Session() {
    try {
      client_->ContainerKill(id_, "SIGKILL");
    } catch (const std::exception&) {
      // It ended by itself.
    }
    attach_->Close();
  }

  HijackedIOStreamer Streamer(bool tty) {
    return {NewIn(input_.get()), NewOut(output_), input_.get(), &output_, &errors_, attach_, tty};
  }
  void Type(const std::string& text) { WriteAll(typing_.get(), text); }
  void EndInput() { typing_.reset(); }
  std::string output() const { return output_.str(); }
  const std::string& image() const { return image_; }

 private:
  std::string image_;
  std::unique_ptr<engine::Client> client_;
  std::string id_;
  std::shared_ptr<engine::Connection> attach_;
  UniqueFd input_;
  UniqueFd typing_;
  std::ostringstream output_;
  std::ostringstream errors_;
};

TEST(EngineAttachTest, TerminalSessionEndsWithTheShell) {
  Session session("tty", true);
  session.Type("hello\n");
  session.Type("exit\n");
  session.Streamer(true).Stream({});
  EXPECT_THAT(session.output(), HasSubstr("echo: hello"));
  EXPECT_THAT(session.output(), HasSubstr("bye"));
}

TEST(EngineAttachTest, FramedSessionSeesTheEndOfInput) {
  Session session("framed", false);
  session.Type("hello\n");
  session.EndInput();
  session.Streamer(false).Stream({});
  // Unframed text: no frame header bytes among it.
  EXPECT_THAT(session.output(), HasSubstr("ready\n"));
  EXPECT_THAT(session.output(), HasSubstr("echo: hello\n"));
  EXPECT_THAT(session.output(), HasSubstr("bye"));
  EXPECT_EQ(session.output().find('\0'), std::string::npos);
}

TEST(EngineAttachTest, DetachLeavesTheContainerToItsCaller) {
  std::string image;
  {
    Session session("detach", true);
    image = session.image();
    session.Type("hello\n\x10\x11");
    EXPECT_THAT([&] { session.Streamer(true).Stream({}); },
                ThrowsErrorText<DetachError>("read escape sequence"));
    EXPECT_THAT(fixture::ListContainers(image), ::testing::SizeIs(1));
  }
  for (int i = 0; i < 200 && !fixture::ListContainers(image).empty(); ++i) usleep(50000);
  EXPECT_THAT(fixture::ListContainers(image), IsEmpty());
}

}  // namespace
}  // namespace orvo::docker::stream
