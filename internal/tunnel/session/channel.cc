#include "internal/tunnel/session/channel.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "internal/error.h"
#include "internal/utils/uuid.h"

namespace orvo::tunnel::session {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr auto kMaxReconnectDelay = std::chrono::seconds(5);

std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::exception_ptr Failure(const std::string& text) { return std::make_exception_ptr(Error(text)); }

}  // namespace

DataChannel::DataChannel(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                         const RunOptions& options, Callbacks callbacks)
    : io_(io),
      tls_(tls),
      options_(options),
      callbacks_(std::move(callbacks)),
      url_(ParseStreamUrl(options.description.stream_url)),
      resend_timer_(io),
      retry_timer_(io),
      rto_(options.tuning.initial_rto) {}

void DataChannel::Open() {
  Dial(options_.description.token_value, 0);
  ScheduleResend();
}

void DataChannel::Dial(std::string token, int attempt) {
  ws_ = std::make_shared<Websocket>(
      io_, tls_,
      Websocket::Handlers{[this](std::string_view bytes) { OnMessage(bytes); },
                          [this](const std::string& cause) { OnLost(cause); }});
  json open = {{"MessageSchemaVersion", "1.0"},
               {"RequestId", utils::NewUuid()},
               {"TokenValue", token},
               {"ClientId", options_.description.client_id},
               {"ClientVersion", kClientVersion}};
  ws_->Dial(url_, open.dump(), [this, token, attempt](const std::string& error) {
    if (ended_) return;
    if (!error.empty()) {
      if (attempt + 1 >= options_.tuning.reconnect_attempts) {
        return End(Failure("open data channel: " + error));
      }
      // The same schedule as after a loss: random 100-199 ms, doubling, at most 5 s.
      std::uniform_int_distribution<int> first(100, 199);
      std::random_device random;
      auto delay =
          std::min<milliseconds>(milliseconds(first(random)) * (1 << attempt), kMaxReconnectDelay);
      retry_timer_.expires_after(delay);
      retry_timer_.async_wait([this, token, attempt](boost::system::error_code ec) {
        if (!ec && !ended_) Dial(token, attempt + 1);
      });
      return;
    }
    // What the agent has not acknowledged goes again at once on the new websocket.
    for (auto& [sequence, out] : outgoing_) {
      ws_->Send(out.bytes);
      out.sent = Clock::now();
    }
    reading_paused_ = false;
    ws_->Read();
  });
}

void DataChannel::OnLost(const std::string& cause) {
  if (ended_) return;
  ws_->Abandon();
  if (terminating_) return;  // the wait for the flag's acknowledgement ends the session
  // A fresh token for the same session; none means it timed out.
  std::string token;
  try {
    token = options_.resume ? options_.resume() : "";
  } catch (const std::exception& e) {
    return End(Failure("resume session after " + cause + ": " + e.what()));
  }
  if (token.empty()) return End(Failure("session timed out (" + cause + ")"));
  Dial(token, 0);
}

void DataChannel::OnMessage(std::string_view bytes) {
  std::optional<Message> message = Decode(bytes);
  if (!message) return;  // malformed or corrupted: the sender sends it again
  if (message->type == kOutputStreamData) {
    OnStreamData(std::move(*message));
  } else if (message->type == kAcknowledge) {
    OnAcknowledge(*message);
  } else if (message->type == kChannelClosed) {
    json closed = json::parse(message->payload, nullptr, false);
    std::string output = closed.is_object() ? closed.value("Output", "") : "";
    *options_.out << (output.empty() ? "Exiting session with sessionId: " +
                                           options_.description.session_id + "."
                                     : output)
                  << "\n";
    if (!terminating_) End(nullptr);
  } else if (message->type == kPausePublication) {
    paused_ = true;
  } else if (message->type == kStartPublication) {
    paused_ = false;
  }
}

void DataChannel::OnStreamData(Message message) {
  if (message.sequence < expected_) {
    // Delivered before: its acknowledgement was lost, so the agent would send it for ever.
    Acknowledge(message);
    return;
  }
  if (held_.count(message.sequence) == 0) {
    if (held_.size() >= kMaxHeld) return;  // no room: unacknowledged, sent again later
    int64_t sequence = message.sequence;
    Acknowledge(message);
    held_.emplace(sequence, std::move(message));
  } else {
    Acknowledge(message);
  }
  Deliver();
}

void DataChannel::Deliver() {
  if (delivering_) return;  // a handler's call back into the channel
  delivering_ = true;
  while (!ended_ && !terminating_ && !held_.empty() && held_.begin()->first == expected_) {
    if (!DeliverOne(held_.begin()->second)) break;
    held_.erase(held_.begin());
    ++expected_;
  }
  delivering_ = false;
  if (reading_paused_ && held_.size() < kPauseHeld / 2) {
    reading_paused_ = false;
    ws_->Read();
  } else if (!reading_paused_ && held_.size() >= kPauseHeld) {
    reading_paused_ = true;
    ws_->PauseReading();
  }
}

void DataChannel::Redeliver() { Deliver(); }

bool DataChannel::DeliverOne(const Message& message) {
  switch (message.payload_type) {
    case PayloadType::kHandshakeRequest: {
      Handshake handshake;
      try {
        handshake = AnswerHandshake(message.payload);
      } catch (const std::exception&) {
        End(std::current_exception());
        return true;
      }
      handshake_ = handshake;
      SendStream(PayloadType::kHandshakeResponse, handshake.response);
      return true;
    }
    case PayloadType::kEncChallengeRequest:
      End(Failure("session encryption requested; not supported"));
      return true;
    case PayloadType::kHandshakeComplete: {
      if (handshake_.session_type.empty()) {
        End(Failure("unable to determine SessionType"));
        return true;
      }
      std::string note = CustomerMessage(message.payload);
      if (!note.empty()) *options_.out << note << "\n";
      handshake_done_ = true;
      callbacks_.on_ready(handshake_);
      return true;
    }
    case PayloadType::kOutput:
    case PayloadType::kFlag:
      // Stream data before the handshake completed has no handler yet.
      if (!handshake_done_) return true;
      return callbacks_.on_stream(message.payload_type, message.payload);
    default:
      return true;  // shell payloads have no meaning in port forwarding
  }
}

void DataChannel::Acknowledge(const Message& message) {
  json ack = {{"AcknowledgedMessageType", message.type},
              {"AcknowledgedMessageId", MessageIdText(message.id)},
              {"AcknowledgedMessageSequenceNumber", message.sequence},
              {"IsSequentialMessage", true}};
  Message out{.type = std::string(kAcknowledge),
              .created_ms = NowMs(),
              .sequence = 0,
              .flags = kFlagSyn | kFlagFin,
              .id = NewMessageId(),
              .payload_type = PayloadType::kNone,
              .payload = ack.dump()};
  ws_->Send(std::make_shared<const std::string>(Encode(out)));
}

void DataChannel::OnAcknowledge(const Message& message) {
  json ack = json::parse(message.payload, nullptr, false);
  if (!ack.is_object()) return;
  auto sequence = ack.find("AcknowledgedMessageSequenceNumber");
  if (sequence == ack.end() || !sequence->is_number_integer()) return;
  auto it = outgoing_.find(sequence->get<int64_t>());
  if (it == outgoing_.end()) return;
  // Round-trip estimate: rto = srtt + max(10 ms, 4 * variation), at most the ceiling.
  auto sample = std::chrono::duration_cast<milliseconds>(Clock::now() - it->second.sent);
  rttvar_ = (rttvar_ * 3 + std::chrono::abs(srtt_ - sample)) / 4;
  srtt_ = (srtt_ * 7 + sample) / 8;
  rto_ = std::min(srtt_ + std::max(milliseconds(10), rttvar_ * 4), options_.tuning.max_rto);
  outgoing_.erase(it);
  if (terminating_) {
    if (outgoing_.empty() && on_acknowledged_all_) std::exchange(on_acknowledged_all_, nullptr)();
    return;
  }
  callbacks_.on_writable();
}

void DataChannel::SendStream(PayloadType type, std::string payload) {
  Message message{.type = std::string(kInputStreamData),
                  .created_ms = NowMs(),
                  .sequence = next_sequence_++,
                  .flags = 0,
                  .id = NewMessageId(),
                  .payload_type = type,
                  .payload = std::move(payload)};
  auto bytes = std::make_shared<const std::string>(Encode(message));
  outgoing_.emplace(message.sequence, Outgoing{bytes, Clock::now(), 0});
  ws_->Send(std::move(bytes));
}

void DataChannel::SendOutput(std::string_view bytes) {
  for (size_t offset = 0; offset < bytes.size(); offset += kMaxPayload) {
    SendStream(PayloadType::kOutput, std::string(bytes.substr(offset, kMaxPayload)));
  }
}

void DataChannel::SendFlag(FlagValue flag) {
  SendStream(PayloadType::kFlag, BigEndian32(static_cast<uint32_t>(flag)));
}

size_t DataChannel::free_window() const {
  return outgoing_.size() >= kMaxInFlight ? 0 : kMaxInFlight - outgoing_.size();
}

void DataChannel::ScheduleResend() {
  resend_timer_.expires_after(options_.tuning.resend_check);
  resend_timer_.async_wait([this](boost::system::error_code ec) {
    if (ec || ended_) return;
    CheckResend();
    ScheduleResend();
  });
}

void DataChannel::CheckResend() {
  // Only the oldest message is looked at; the others follow as it is acknowledged.
  if (paused_ || outgoing_.empty() || !ws_->open()) return;
  Outgoing& oldest = outgoing_.begin()->second;
  if (Clock::now() - oldest.sent <= rto_) return;
  if (++oldest.resends > options_.tuning.max_resends) {
    // The agent is unreachable; end the session at the service so it does not linger.
    try {
      if (options_.terminate) options_.terminate();
    } catch (const std::exception&) {
      // The failure below says what matters.
    }
    return End(Failure("data channel: no acknowledgement from the agent after " +
                       std::to_string(options_.tuning.max_resends) + " resends"));
  }
  oldest.sent = Clock::now();
  ws_->Send(oldest.bytes);
}

void DataChannel::Terminate(std::function<void()> done) {
  if (ended_ || terminating_) return done();
  terminating_ = true;  // no more callbacks to the forwarding
  auto finish = std::make_shared<std::function<void()>>([this, done] {
    ended_ = true;
    resend_timer_.cancel();
    retry_timer_.cancel();
    auto closing = std::make_shared<boost::asio::steady_timer>(io_, options_.tuning.terminate_wait);
    auto once = std::make_shared<std::function<void()>>(done);
    auto call = [once] {
      if (*once) std::exchange(*once, nullptr)();
    };
    ws_->Close(call);
    closing->async_wait([this, closing, call](boost::system::error_code ec) {
      if (ec) return;
      ws_->Abandon();
      call();
    });
  });
  if (!handshake_done_ || !ws_->open()) return (*finish)();
  // Resends go on while waiting, so a lost flag is sent again.
  SendFlag(FlagValue::kTerminateSession);
  auto wait = std::make_shared<boost::asio::steady_timer>(io_, options_.tuning.terminate_wait);
  on_acknowledged_all_ = [wait] { wait->cancel(); };
  wait->async_wait([this, wait, finish](boost::system::error_code) {
    on_acknowledged_all_ = nullptr;
    (*finish)();
  });
}

void DataChannel::End(std::exception_ptr failure) {
  if (ended_ || terminating_) return;
  ended_ = true;
  resend_timer_.cancel();
  retry_timer_.cancel();
  if (ws_) ws_->Abandon();
  callbacks_.on_end(failure);
}

}  // namespace orvo::tunnel::session
