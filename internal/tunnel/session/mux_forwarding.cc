/*
 * Carries local TCP connections over the data channel as smux streams, one per accepted socket.
 * Open sends SYN and starts reading, and each local read goes out as one PSH frame. Agent output
 * is reassembled by a FrameReader, whose PSH and FIN frames are routed by stream id to the
 * connection in streams_. Reads wait in parked_ while the channel's free window is short and
 * resume in OnWritable. Agent output is refused while queued_ exceeds kMaxQueuedLocal, until
 * OnWritten calls Redeliver; every connection's handlers capture this object.
 */
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <map>
#include <vector>

#include "internal/tunnel/session/forwarding.h"
#include "internal/tunnel/session/local_connection.h"
#include "internal/tunnel/session/smux.h"

namespace orvo::tunnel::session {
namespace {

using tcp = boost::asio::ip::tcp;

// A read and its frame header fill whole payloads, with no short one after them.
constexpr size_t kReadSize = kLocalReadSize - smux::kHeaderSize;
// OnLocalData sends each read as a single frame, so one read must fit a frame's data limit.
static_assert(kReadSize <= smux::kMaxData, "one read is one frame");

class MuxForwarder : public Forwarder {
 public:
  MuxForwarder(boost::asio::io_context& io, DataChannel& channel, Listener& listener,
               std::ostream& out, std::optional<std::chrono::milliseconds> keepalive)
      : channel_(channel), listener_(listener), out_(out), keepalive_(keepalive), timer_(io) {}

  void Start() override {
    listener_.Start([this](tcp::socket socket) { Open(std::move(socket)); });
    if (keepalive_) ScheduleKeepalive();
  }

  bool OnStream(PayloadType type, std::string_view payload) override {
    if (type == PayloadType::kFlag) {
      if (ReadFlag(payload) == FlagValue::kConnectToPortError) out_ << kConnectFailedText << "\n";
      return true;
    }
    if (type != PayloadType::kOutput) return true;
    // Checked only on entry, so one accepted payload may push queued_ past the limit; later
    // payloads wait for OnWritten's Redeliver.
    if (queued_ > kMaxQueuedLocal) return false;  // a slow local reader holds everything up
    reader_.Feed(payload);
    while (std::optional<smux::Frame> frame = reader_.Next()) {
      auto it = streams_.find(frame->stream_id);
      if (it == streams_.end()) continue;  // closed here already, or never opened
      if (frame->cmd == smux::Cmd::kPsh) {
        queued_ += frame->data.size();
        it->second->Write(std::move(frame->data));
      } else if (frame->cmd == smux::Cmd::kFin) {
        // The destination ended: what it sent goes out, then the local socket closes.
        auto connection = it->second;
        // Erased first, so a later OnLocalClosed for this id finds nothing and sends no FIN back.
        streams_.erase(it);
        connection->CloseAfterWrites();
        // Held weakly; Stop closes it only if something else still keeps it alive.
        draining_.push_back(connection);
      }
    }
    return true;
  }

  void OnWritable() override {
    // Streams that stopped reading for want of room read on, oldest first.
    while (!parked_.empty() && channel_.free_window() >= kReadSlots) {
      uint32_t id = parked_.front();
      parked_.pop_front();
      auto it = streams_.find(id);
      // An id whose stream closed while it was parked is simply dropped.
      if (it != streams_.end()) it->second->Read(kReadSize);
    }
  }

  void Stop() override {
    listener_.Close();
    timer_.cancel();
    for (auto& [id, connection] : streams_) connection->Close();
    // Cleared so that an OnLocalClosed arriving after Stop finds no entry and sends no FIN.
    streams_.clear();
    for (auto& weak : draining_) {
      if (auto connection = weak.lock()) connection->Close();
    }
  }

 private:
  // SYN goes out before the first read, so the agent sees the stream before any data for it.
  void Open(tcp::socket socket) {
    // Stream ids are odd and never reused: 3, 5, 7, ...
    next_id_ += 2;
    uint32_t id = next_id_;
    auto connection = std::make_shared<LocalConnection>(
        std::move(socket),
        LocalConnection::Handlers{
            .on_data = [this, id](std::string_view data) { OnLocalData(id, data); },
            .on_closed = [this, id] { OnLocalClosed(id); },
            .on_written = [this](size_t n) { OnWritten(n); },
        });
    streams_.emplace(id, connection);
    channel_.SendOutput(smux::EncodeFrame(smux::Cmd::kSyn, id));
    ReadOrPark(id, *connection);
  }

  void ReadOrPark(uint32_t id, LocalConnection& connection) {
    if (channel_.free_window() >= kReadSlots) {
      connection.Read(kReadSize);
    } else {
      parked_.push_back(id);
    }
  }

  // The agent's FIN or Stop may have removed the stream while the read was pending; then no
  // further read is started.
  void OnLocalData(uint32_t id, std::string_view data) {
    channel_.SendOutput(smux::EncodeFrame(smux::Cmd::kPsh, id, data));
    auto it = streams_.find(id);
    if (it != streams_.end()) ReadOrPark(id, *it->second);
  }

  void OnLocalClosed(uint32_t id) {
    // Zero means the agent's FIN or Stop removed it already, so no FIN is sent.
    if (streams_.erase(id) == 0) return;
    channel_.SendOutput(smux::EncodeFrame(smux::Cmd::kFin, id));
  }

  void OnWritten(size_t n) {
    // Redeliver is called only on the crossing back to the limit: with queued_ 100 bytes over, a
    // 150-byte write calls it, and later writes that stay below do not.
    bool was_full = queued_ > kMaxQueuedLocal;
    queued_ -= n;
    if (was_full && queued_ <= kMaxQueuedLocal) channel_.Redeliver();
  }

  void ScheduleKeepalive() {
    timer_.expires_after(*keepalive_);
    timer_.async_wait([this](boost::system::error_code ec) {
      // Cancelled by Stop, or failed: the chain ends without another NOP.
      if (ec) return;
      channel_.SendOutput(smux::EncodeFrame(smux::Cmd::kNop, 0));
      ScheduleKeepalive();
    });
  }

  DataChannel& channel_;
  Listener& listener_;
  std::ostream& out_;
  std::optional<std::chrono::milliseconds> keepalive_;
  boost::asio::steady_timer timer_;
  smux::FrameReader reader_;
  std::map<uint32_t, std::shared_ptr<LocalConnection>> streams_;
  std::deque<uint32_t> parked_;
  // Closed by the agent and still writing out; only looked at when stopping.
  std::vector<std::weak_ptr<LocalConnection>> draining_;
  uint32_t next_id_ = 1;
  // Bytes handed to local connections' Write and not yet reported by on_written.
  size_t queued_ = 0;
};

}  // namespace

std::unique_ptr<Forwarder> NewMuxForwarder(boost::asio::io_context& io, DataChannel& channel,
                                           Listener& listener, std::ostream& out,
                                           std::optional<std::chrono::milliseconds> keepalive) {
  return std::make_unique<MuxForwarder>(io, channel, listener, out, keepalive);
}

// Big-endian: bytes 00 00 00 02 give 2. Any size but 4 gives none, which OnStream ignores.
std::optional<FlagValue> ReadFlag(std::string_view payload) {
  if (payload.size() != 4) return std::nullopt;
  uint32_t value = 0;
  for (char c : payload) value = (value << 8) | static_cast<uint8_t>(c);
  return static_cast<FlagValue>(value);
}

}  // namespace orvo::tunnel::session
