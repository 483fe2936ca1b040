/*
 * Runs one child to its end. Run turns the Command into pipes and stream choices, and registers
 * the child through Child with the tool-wide record. It then polls an eventfd, woken by the stop
 * token or an interrupt, a pidfd readable at exit, and the pipes. A stop sends SIGTERM and arms a
 * SIGKILL deadline; an exit kills the group's leftovers and arms a deadline for the last output.
 * Child reaps on every way out.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "internal/error.h"
#include "internal/process/live_children.h"
#include "internal/process/process.h"
#include "internal/process/spawn.h"
#include "internal/unique_fd.h"

namespace orvo::process {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe between the tool and the child: the child's end goes to the spawn, ours stays.
struct Pipe {
  UniqueFd ours;
  UniqueFd theirs;
};

// child_reads picks the end the tool keeps: for the child's input that is the write end. Only our
// end is made non-blocking.
Pipe MakePipe(bool child_reads) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw ErrnoError("pipe");
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  Pipe pipe;
  pipe.ours = child_reads ? std::move(write_end) : std::move(read_end);
  pipe.theirs = child_reads ? std::move(read_end) : std::move(write_end);
  fcntl(pipe.ours.get(), F_SETFL, O_NONBLOCK);
  return pipe;
}

// Only kCapture creates a pipe, stored in `pipe`; the stream borrows its descriptor, so `pipe`
// must outlive the spawn.
detail::Stream StreamFor(Output output, std::optional<Pipe>& pipe) {
  switch (output) {
    case Output::kInherit:
      return {};
    case Output::kCapture:
      pipe = MakePipe(false);
      return {detail::Stream::Kind::kDescriptor, pipe->theirs.get()};
    case Output::kStderr:
      return {detail::Stream::Kind::kDescriptor, STDERR_FILENO};
    case Output::kNull:
      return {detail::Stream::Kind::kNull};
    case Output::kWithOut:
      throw std::invalid_argument("process: standard output cannot go with itself");
  }
  return {};
}

// The child's standard error for `command`, once its standard output is `out`.
detail::Stream ErrorStreamFor(const Command& command, const detail::Stream& out,
                              std::optional<Pipe>& pipe) {
  // With 2>&1, an inherited standard output becomes descriptor 1; otherwise err takes out's
  // stream, so a captured out shares its pipe and err gets none.
  if (command.err != Output::kWithOut) return StreamFor(command.err, pipe);
  if (out.kind == detail::Stream::Kind::kInherit) {
    return {detail::Stream::Kind::kDescriptor, STDOUT_FILENO};
  }
  return out;
}

// Writes what the pipe takes now; false once the child stopped reading.
bool Feed(int fd, std::string_view& pending) {
  // The child may close its input early: that must not raise SIGPIPE in the tool.
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // With SIGPIPE blocked the write fails with EPIPE instead; the pending signal is taken back by a
  // zero-timeout sigtimedwait before the old mask returns.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  const ssize_t n = write(fd, pending.data(), pending.size());
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (n > 0) pending.remove_prefix(static_cast<size_t>(n));
  // EAGAIN means the pipe is full for now; other errors, EPIPE among them, end the feeding.
  return n >= 0 || error == EAGAIN || error == EINTR;
}

// Appends what the pipe holds now; false at its end.
bool Drain(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // A read of zero is end of file; EAGAIN means nothing more for now, and the pipe stays open.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// Readable once the child has exited. Through syscall(): glibc 2.36's header lacks C linkage.
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Rounded up so poll does not wake just short of a deadline and spin: 1.2 ms left gives 2, a past
// deadline gives 0.
int Milliseconds(Clock::duration d) {
  return static_cast<int>(
      std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
}

// Owns one started child until it is reaped; on an early way out (an exception) the child's
// group is killed first, so nothing is left behind.
class Child {
 public:
  // `wake_fd` must outlive this.
  Child(const Command& command, const detail::SpawnOptions& options, int wake_fd) {
    // If spawn throws, Start unregisters the child and the constructor throws, so the destructor
    // never runs.
    live_.own_group = options.own_group;
    live_.wake_fd = wake_fd;
    detail::Start(live_, [&] { return detail::Spawn(command, options); });
  }
  ~Child() {
    // On an early exit, the group is killed and reaped so no pid stays registered or unreaped.
    if (reaped_) return;
    detail::Signal(live_, SIGKILL);
    detail::ReapAndUnregister(live_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return live_.pid; }
  bool interrupted() const { return live_.interrupted; }
  void Signal(int signal) const { detail::Signal(live_, signal); }
  int Reap() {
    reaped_ = true;
    return detail::ReapAndUnregister(live_);
  }

 private:
  detail::LiveChild live_;
  bool reaped_ = false;
};

}  // namespace

Result Run(const Command& command, std::stop_token stop) {
  if (stop.stop_requested()) throw Error("context canceled");
  std::optional<Pipe> in, out, err;
  detail::SpawnOptions options;
  options.own_group = !command.foreground;
  switch (command.in) {
    case Input::kInherit:
      break;
    case Input::kNull:
      options.in.kind = detail::Stream::Kind::kNull;
      break;
    case Input::kBuffer:
      in = MakePipe(true);
      options.in = {detail::Stream::Kind::kDescriptor, in->theirs.get()};
      break;
  }
  options.out = StreamFor(command.out, out);
  options.err = ErrorStreamFor(command, options.out, err);

  // Wakes the poll: the stop callback writes it, and so does the interrupt path through
  // LiveChild::wake_fd.
  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) throw ErrnoError("eventfd");
  const int wake_fd = wake.get();
  std::stop_callback on_stop(stop, [wake_fd] {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = write(wake_fd, &one, sizeof one);
  });
  Child child(command, options, wake_fd);
  // Closing our copies of the child's ends lets end of file arrive once the child and its
  // descendants close theirs.
  for (std::optional<Pipe>* pipe : {&in, &out, &err}) {
    if (*pipe) (*pipe)->theirs.reset();
  }
  UniqueFd exited_fd(PidFd(child.pid()));
  if (!exited_fd) throw ErrnoError("pidfd_open");

  Result result;
  std::string_view pending = command.input;
  // An empty buffer closes our write end at once, so the child reads end of file immediately.
  if (in && pending.empty()) in->ours.reset();
  bool exited = false;
  std::optional<Clock::time_point> kill_at, give_up_at;
  for (;;) {
    // result.stopped makes this happen once, so later passes neither resend SIGTERM nor push the
    // kill deadline back.
    if (!exited && !result.stopped && (stop.stop_requested() || child.interrupted())) {
      result.stopped = true;
      child.Signal(SIGTERM);
      kill_at = Clock::now() + command.grace;
    }
    const bool reading = (out && out->ours) || (err && err->ours);
    if (exited && !reading) break;

    pollfd fds[5];
    nfds_t count = 0;
    fds[count++] = {wake_fd, POLLIN, 0};
    if (!exited) fds[count++] = {exited_fd.get(), POLLIN, 0};
    const nfds_t first_pipe = count;
    if (in && in->ours) fds[count++] = {in->ours.get(), POLLOUT, 0};
    if (out && out->ours) fds[count++] = {out->ours.get(), POLLIN, 0};
    if (err && err->ours) fds[count++] = {err->ours.get(), POLLIN, 0};
    // Before exit the deadline is the SIGKILL time, after it the give-up time for output; with
    // neither, poll waits without limit.
    std::optional<Clock::time_point> deadline = exited ? give_up_at : kill_at;
    const int timeout = deadline ? Milliseconds(*deadline - Clock::now()) : -1;
    if (poll(fds, count, timeout) < 0 && errno != EINTR) throw ErrnoError("poll");

    uint64_t ignored;
    while (read(wake_fd, &ignored, sizeof ignored) > 0) {
    }
    const Clock::time_point now = Clock::now();
    // fds[1] is the pidfd here, added right after the eventfd while the child runs.
    if (!exited && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      exited = true;
      // Whatever the child left in its group would outlive it.
      if (options.own_group) child.Signal(SIGKILL);
      in.reset();
      give_up_at = now + command.grace;
    } else if (kill_at && now >= *kill_at && !exited) {
      child.Signal(SIGKILL);
      kill_at.reset();
    }
    for (nfds_t i = first_pipe; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (in && fds[i].fd == in->ours.get()) {
        if (!Feed(fds[i].fd, pending) || pending.empty()) in->ours.reset();
      } else if (out && fds[i].fd == out->ours.get()) {
        if (!Drain(fds[i].fd, result.out)) out->ours.reset();
      } else if (err && fds[i].fd == err->ours.get()) {
        if (!Drain(fds[i].fd, result.err)) err->ours.reset();
      }
    }
    // Descendants that left the group may hold the pipes open for good.
    if (exited && give_up_at && now >= *give_up_at) break;
  }

  // Reaps even when the loop gave up on pipes still open; a signal leaves exit_code at -1.
  const int status = child.Reap();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Returns only if the interrupt's signal did not end the tool.
  if (child.interrupted()) detail::AwaitInterrupt();
  return result;
}

}  // namespace orvo::process
