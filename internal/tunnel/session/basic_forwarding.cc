/*
 * Forwards local TCP connections over the data channel one at a time. Accepted sockets queue in
 * waiting_, and Next wraps the front one in a LocalConnection. Its reads go out as output
 * messages, and the agent's output is written to it. When it closes, a disconnect flag is sent and
 * the next socket takes over. Reads are paced by the channel's free window.
 */
#include <deque>

#include "internal/tunnel/session/forwarding.h"
#include "internal/tunnel/session/local_connection.h"

namespace orvo::tunnel::session {
namespace {

using tcp = boost::asio::ip::tcp;

// Old agents forward one connection at a time; later ones wait here as they would in the
// listen backlog.
class BasicForwarder : public Forwarder {
 public:
  BasicForwarder(DataChannel& channel, Listener& listener, std::ostream& out)
      : channel_(channel), listener_(listener), out_(out) {}

  void Start() override {
    listener_.Start([this](tcp::socket socket) {
      waiting_.push_back(std::move(socket));
      // A new connection starts only when none is current; otherwise it waits until the current
      // one closes.
      if (!current_) Next();
    });
  }

  // Returns whether the payload was taken; false leaves it held by the channel until Redeliver.
  // Flags and other payload types are always consumed.
  bool OnStream(PayloadType type, std::string_view payload) override {
    if (type == PayloadType::kFlag) {
      if (ReadFlag(payload) == FlagValue::kConnectToPortError) out_ << kConnectFailedText << "\n";
      return true;
    }
    if (type != PayloadType::kOutput) return true;
    // Without a local connection the data waits for the next one (a server that speaks first).
    if (!current_ || current_->queued() > kMaxQueuedLocal) return false;
    current_->Write(std::string(payload));
    return true;
  }

  void OnWritable() override {
    // Local reads stop while fewer than kReadSlots messages fit in the channel's window, so the
    // agent's acknowledgements pace the local side.
    if (current_ && channel_.free_window() >= kReadSlots) current_->Read(kLocalReadSize);
  }

  void Stop() override {
    listener_.Close();
    if (current_) current_->Close();
    current_.reset();
    waiting_.clear();
  }

 private:
  void Next() {
    if (waiting_.empty()) return;
    current_ = std::make_shared<LocalConnection>(
        std::move(waiting_.front()),
        LocalConnection::Handlers{
            .on_data =
                [this](std::string_view data) {
                  channel_.SendOutput(data);
                  OnWritable();
                },
            .on_closed =
                [this] {
                  channel_.SendFlag(FlagValue::kDisconnectToPort);
                  // The reset comes before Next, which starts a connection only when the slot is
                  // empty.
                  current_.reset();
                  Next();
                },
            .on_written =
                [this](size_t) {
                  // Once the local write queue is back under its bound, output the channel held
                  // because of it is offered again.
                  if (current_ && current_->queued() <= kMaxQueuedLocal) channel_.Redeliver();
                },
        });
    waiting_.pop_front();
    OnWritable();
    channel_.Redeliver();  // what the destination sent before this connection came
  }

  DataChannel& channel_;
  Listener& listener_;
  std::ostream& out_;
  std::shared_ptr<LocalConnection> current_;
  std::deque<tcp::socket> waiting_;
};

}  // namespace

std::unique_ptr<Forwarder> NewBasicForwarder(DataChannel& channel, Listener& listener,
                                             std::ostream& out) {
  return std::make_unique<BasicForwarder>(channel, listener, out);
}

}  // namespace orvo::tunnel::session
