#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "internal/docker/stream/borrowed_stream.h"
#include "internal/docker/stream/detach_filter.h"
#include "internal/docker/stream/frame_splitter.h"
#include "internal/docker/stream/input_source.h"
#include "internal/docker/stream/stream.h"

namespace orvo::docker::stream {
namespace {

constexpr size_t kBufferSize = 32 * 1024;

// What the session's tasks share. They hold it, so it lives as long as the last of them, also
// after Stream returned.
struct Session {
  explicit Session(const HijackedIOStreamer& streamer)
      : in(streamer.in),
        out(streamer.out),
        resp(streamer.resp),
        tty(streamer.tty),
        output(streamer.output_stream),
        error(streamer.error_stream) {
    if (streamer.input_fd >= 0) input.emplace(streamer.input_fd);
  }

  std::shared_ptr<In> in;
  std::shared_ptr<Out> out;
  std::shared_ptr<engine::Connection> resp;
  const bool tty;
  std::optional<InputSource> input;
  BorrowedStream output;
  BorrowedStream error;
  // A terminal session: the input passes the detach filter, and restoring puts the terminal
  // back and closes the input.
  bool interactive = false;
  std::once_flag restored;

  std::mutex mutex;
  std::condition_variable_any changed;
  // Set when the output ended: empty, or the failure's text (text only, so that no exception
  // object is shared between threads).
  std::optional<std::string> output_done;
  bool input_done = false;
  bool detached = false;

  bool HasOutput() const { return output.present() || error.present(); }

  void Restore() {
    if (!interactive) return;
    std::call_once(restored, [this] {
      in->RestoreTerminal();
      out->RestoreTerminal();
      input->Close();
    });
  }

  void Post(auto&& change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

void CopyOutput(Session& session) {
  char buffer[kBufferSize];
  if (session.tty && session.output.present()) {
    while (const size_t n = session.resp->Read(buffer, sizeof buffer)) {
      session.output.Write({buffer, n});
    }
    session.Restore();
    return;
  }
  FrameSplitter splitter([&](FrameKind kind, std::string_view payload) {
    (kind == FrameKind::kStderr ? session.error : session.output).Write(payload);
  });
  while (const size_t n = session.resp->Read(buffer, sizeof buffer)) splitter.Feed({buffer, n});
  splitter.Finish();
}

void OutputTask(const std::shared_ptr<Session>& session) {
  std::string failure;
  try {
    CopyOutput(*session);
  } catch (const std::exception& e) {
    failure = std::string("copy output: ") + e.what();
  }
  session->Post([&] { session->output_done = failure; });
}

// Copies the input to the container; true when it ended with the detach sequence. A failure
// counts as the end of input.
bool CopyInput(Session& session) {
  if (!session.input) return false;
  DetachFilter filter;
  char buffer[kBufferSize];
  try {
    while (const size_t n = session.input->Read(buffer, sizeof buffer)) {
      if (!session.interactive) {
        session.resp->Write(buffer, n);
        continue;
      }
      const DetachFilter::Result filtered = filter.Filter({buffer, n});
      session.resp->Write(filtered.pass.data(), filtered.pass.size());
      if (filtered.detached) return true;
    }
    const std::string held = filter.Finish();
    session.resp->Write(held.data(), held.size());
  } catch (const std::exception&) {
    // The end of input, whatever ended it; the output side goes on.
  }
  return false;
}

void InputTask(const std::shared_ptr<Session>& session) {
  const bool detached = CopyInput(*session);
  session->Restore();
  if (detached) {
    session->Post([&] { session->detached = true; });
    return;
  }
  try {
    session->resp->CloseWrite();
  } catch (const std::exception&) {
    // The container just does not see the end of its input.
  }
  session->Post([&] { session->input_done = true; });
}

// Waits for the session's end as Stream describes it; throws what ended it.
void AwaitEnd(Session& session, std::stop_token stop) {
  std::unique_lock lock(session.mutex);
  session.changed.wait(
      lock, stop, [&] { return session.detached || session.output_done || session.input_done; });
  if (session.detached) throw DetachError();
  if (!session.output_done && session.input_done && session.HasOutput()) {
    session.changed.wait(lock, stop, [&] { return session.output_done.has_value(); });
  }
  if (session.output_done && !session.output_done->empty()) throw Error(*session.output_done);
}

}  // namespace

void HijackedIOStreamer::Stream(std::stop_token stop) {
  auto session = std::make_shared<Session>(*this);
  if (session->input && tty) {
    try {
      in->SetRawTerminal();
      out->SetRawTerminal();
    } catch (const std::exception& e) {
      in->RestoreTerminal();
      const Error raw =
          Wrap("unable to set IO streams as raw terminal", e, std::current_exception());
      throw Wrap("unable to setup input Stream", raw, std::make_exception_ptr(raw));
    }
    session->interactive = true;
  }
  // Whatever ends the session, the terminal is back and the caller's streams are its own again.
  struct Finally {
    Session& session;
    ~Finally() {
      session.Restore();
      if (session.input) session.input->Close();
      session.output.TakeBack();
      session.error.TakeBack();
    }
  } finally{*session};

  if (session->HasOutput()) std::thread(OutputTask, session).detach();
  std::thread(InputTask, session).detach();
  AwaitEnd(*session, stop);
}

}  // namespace orvo::docker::stream
