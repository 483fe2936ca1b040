/*
 * Runs a session's data channel over a websocket that is dialed again when lost. Incoming stream
 * messages are acknowledged, put in sequence order and handed to the callbacks. Outgoing ones are
 * numbered, kept until acknowledged and resent by a timer. Open dials with the session's token,
 * and OnLost dials again with a token from options_.resume. End reports the outcome, sends a
 * terminate flag and waits for its acknowledgement. Close then shuts the websocket and calls
 * terminate and on_closed once.
 */
#include "internal/tunnel/session/channel.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/tunnel/session/acknowledgement.h"
#include "internal/utils/uuid.h"

namespace orvo::tunnel::session {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Most significant byte first: 0x00000102 gives the bytes 00 00 01 02.
std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Wraps a text in the exception_ptr that End takes, so plain failures and caught exceptions travel
// the same way.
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
      end_timer_(io),
      reconnect_(options.tuning.reconnect_delay),
      rto_(options.tuning.initial_rto) {}

void DataChannel::Open() {
  // Attempt 0 starts the count of dial retries. The resend timer runs from here until Close,
  // across reconnects.
  Dial(options_.description.token_value, 0);
  ScheduleResend();
}

void DataChannel::Dial(std::string token, int attempt) {
  ws_ = std::make_shared<Websocket>(
      io_, tls_,
      Websocket::Handlers{[this](std::string_view bytes) {
                            // What the agent sent must not take the session down unannounced.
                            try {
                              OnMessage(bytes);
                            } catch (const std::exception&) {
                              End(std::current_exception());
                            }
                          },
                          [this](const std::string& cause) { OnLost(cause); }});
  json open = {{"MessageSchemaVersion", "1.0"},
               {"RequestId", utils::NewUuid()},
               {"TokenValue", token},
               {"ClientId", options_.description.client_id},
               {"ClientVersion", kClientVersion}};
  // The callback gets an empty error on success. The token and attempt are captured so that a
  // retry dials with the same token.
  ws_->Dial(url_, open.dump(), [this, token, attempt](const std::string& error) {
    if (ending_) return;
    if (!error.empty()) {
      // With reconnect_attempts 3, a failed attempt 0 or 1 is retried after its Backoff delay, and
      // a failed attempt 2 ends the session.
      if (attempt + 1 >= options_.tuning.reconnect_attempts) {
        return End(Failure("open data channel: " + error));
      }
      retry_timer_.expires_after(Backoff(attempt, options_.tuning.reconnect_delay));
      retry_timer_.async_wait([this, token, attempt](boost::system::error_code ec) {
        if (!ec && !ending_) Dial(token, attempt + 1);
      });
      return;
    }
    reconnect_.Connected(Clock::now());
    // What the agent has not acknowledged goes again at once on the new websocket.
    for (Outgoing& out : outgoing_) {
      // Acknowledged entries have their bytes reset but can stay in the deque behind an
      // unacknowledged one, so they are skipped.
      if (!out.bytes) continue;
      ws_->Send(out.bytes);
      out.sent = Clock::now();
    }
    // A fresh websocket reads even if reading was paused before. UpdateReading pauses it again if
    // held messages still back up.
    reading_paused_ = false;
    ws_->Read();
  });
}

void DataChannel::OnLost(const std::string& cause) {
  if (closed_) return;
  ws_->Abandon();
  if (ending_) return Close();  // the flag can no longer be acknowledged
  // No pause means the channel was lost too often. A zero pause resumes at once; any other pause
  // waits on retry_timer_, which End cancels.
  std::optional<milliseconds> pause = reconnect_.Lost(Clock::now());
  if (!pause) return End(Failure("data channel lost repeatedly"));
  if (pause->count() == 0) return Resume(cause);
  retry_timer_.expires_after(*pause);
  retry_timer_.async_wait([this, cause](boost::system::error_code ec) {
    if (!ec && !ending_) Resume(cause);
  });
}

void DataChannel::Resume(const std::string& cause) {
  // A fresh token for the same session; none means it timed out.
  std::string token;
  // An exception from resume, or an empty token, ends the session with the cause of the loss in
  // its text.
  try {
    token = options_.resume ? options_.resume() : "";
  } catch (const std::exception& e) {
    return End(Failure("resume session after " + cause + ": " + e.what()));
  }
  if (token.empty()) return End(Failure("session timed out (" + cause + ")"));
  Dial(token, 0);
}

void DataChannel::OnMessage(std::string_view bytes) {
  std::optional<MessageView> message = DecodeView(bytes);
  if (!message) return;  // malformed or corrupted: the sender sends it again
  if (message->type == kOutputStreamData) {
    OnStreamData(*message);
  } else if (message->type == kAcknowledge) {
    OnAcknowledge(message->payload);
  } else if (message->type == kChannelClosed) {
    if (ending_) return;
    // Prints the agent's Output text, with unprintable characters quoted, or a default line naming
    // the session when that text is empty.
    const std::string text = encoding::JsonString(encoding::ParseJson(message->payload), "Output");
    *options_.out << (text.empty() ? "Exiting session with sessionId: " +
                                         options_.description.session_id + "."
                                   : encoding::QuoteUnprintable(text))
                  << "\n";
    // nullptr ends the session without a failure.
    End(nullptr);
  } else if (message->type == kPausePublication) {
    // paused_ only holds back CheckResend's resends; SendStream still sends new messages at once.
    paused_ = true;
  } else if (message->type == kStartPublication) {
    paused_ = false;
  }
}

void DataChannel::OnStreamData(const MessageView& message) {
  if (message.sequence < expected_) {
    // Delivered before: its acknowledgement was lost, so the agent would send it for ever.
    Acknowledge(message);
    return;
  }
  // The usual case, the next one in order with nothing held: handed on without a copy.
  if (message.sequence == expected_ && held_.empty() && !delivering_ && !ending_) {
    Acknowledge(message);
    delivering_ = true;
    // With delivering_ set, a handler that calls back into Redeliver returns at once, so nothing
    // is delivered twice or out of order.
    bool taken = DeliverOne(message.payload_type, message.payload);
    delivering_ = false;
    // A message the handler did not take falls through and is held, copied, at expected_ until
    // Redeliver.
    if (taken) {
      ++expected_;
      return;
    }
  } else if (held_.count(message.sequence) == 0) {
    // Once held_ reaches kMaxHeld entries or kMaxHeldBytes bytes, later messages are dropped
    // unacknowledged. The one at expected_ is still held, since only it can move delivery on.
    const bool room =
        held_.size() < kMaxHeld && held_bytes_ + message.payload.size() <= kMaxHeldBytes;
    if (!room && message.sequence != expected_) return;  // unacknowledged, sent again later
    Acknowledge(message);
  } else {
    // Already held: the agent sent it again, so it is acknowledged again and delivery is retried.
    Acknowledge(message);
    return Deliver();
  }
  // The view's strings are copied into owned ones, because the held message outlives this call.
  held_.emplace(message.sequence, Message{.type = std::string(message.type),
                                          .created_ms = message.created_ms,
                                          .sequence = message.sequence,
                                          .flags = message.flags,
                                          .id = message.id,
                                          .payload_type = message.payload_type,
                                          .payload = std::string(message.payload)});
  held_bytes_ += message.payload.size();
  Deliver();
}

void DataChannel::Deliver() {
  if (delivering_) return;  // a handler's call back into the channel
  delivering_ = true;
  // Messages go out in order while the first held one is at expected_; a refusal stops the loop
  // with that message still held.
  while (!ending_ && !held_.empty() && held_.begin()->first == expected_) {
    const Message& next = held_.begin()->second;
    if (!DeliverOne(next.payload_type, next.payload)) break;
    // The byte count is reduced before erase, because next refers into the map.
    held_bytes_ -= next.payload.size();
    held_.erase(held_.begin());
    ++expected_;
  }
  delivering_ = false;
  UpdateReading();
}

void DataChannel::UpdateReading() {
  // Held messages back up only behind a handler that takes no more; behind a missing message
  // reading goes on, or its resend would never be read.
  bool head_waits = !held_.empty() && held_.begin()->first == expected_;
  // Hysteresis, with a kPauseHeld of 64, say: reading pauses at 64 held behind a refusing handler.
  // It resumes below 32, or at once when the first held message is no longer at expected_.
  if (reading_paused_ && (!head_waits || held_.size() < kPauseHeld / 2)) {
    reading_paused_ = false;
    ws_->Read();
  } else if (!reading_paused_ && head_waits && held_.size() >= kPauseHeld) {
    reading_paused_ = true;
    ws_->PauseReading();
  }
}

// Forwarders call this when they can take data again, to retry the held head.
void DataChannel::Redeliver() { Deliver(); }

bool DataChannel::DeliverOne(PayloadType type, std::string_view payload) {
  switch (type) {
    case PayloadType::kHandshakeRequest: {
      // The handshake happens once per session; a later request changes nothing.
      if (!handshake_.session_type.empty()) return true;
      Handshake handshake;
      try {
        // A bad request ends the session. Returning true counts the message as delivered, so it is
        // not retried.
        handshake = AnswerHandshake(payload);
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
      if (handshake_done_) return true;  // the forwarding runs already
      // A completion without an accepted request leaves no session type to run.
      if (handshake_.session_type.empty()) {
        End(Failure("unable to determine SessionType"));
        return true;
      }
      std::string note = CustomerMessage(payload);
      if (!note.empty()) *options_.out << encoding::QuoteUnprintable(note) << "\n";
      handshake_done_ = true;
      // on_ready runs once, because handshake_done_ guards it; that flag also lets stream data
      // through below.
      callbacks_.on_ready(handshake_);
      return true;
    }
    case PayloadType::kOutput:
    case PayloadType::kFlag:
      // Stream data before the handshake completed has no handler yet.
      if (!handshake_done_) return true;
      try {
        // The handler's false passes through, so the message is held and retried on Redeliver.
        return callbacks_.on_stream(type, payload);
      } catch (const std::exception&) {
        End(std::current_exception());  // a broken multiplexer stream, say
        return true;
      }
    default:
      return true;  // shell payloads have no meaning in port forwarding
  }
}

void DataChannel::Acknowledge(const MessageView& message) {
  // Acknowledgements carry sequence 0 and are not kept in outgoing_, so they are never resent; a
  // lost one is answered again when the agent resends.
  std::string ack = AcknowledgementPayload(message.type, message.id, message.sequence);
  ws_->Send(std::make_shared<const std::string>(EncodeParts(
      kAcknowledge, NowMs(), 0, kFlagSyn | kFlagFin, NewMessageId(), PayloadType::kNone, ack)));
}

void DataChannel::OnAcknowledge(std::string_view payload) {
  std::optional<int64_t> sequence = AcknowledgedSequence(payload);
  // Only sequences inside outgoing_ count: with outgoing_first_ 10 and three entries, 10 to 12.
  if (!sequence || *sequence < outgoing_first_ ||
      *sequence - outgoing_first_ >= static_cast<int64_t>(outgoing_.size())) {
    return;
  }
  Outgoing& acknowledged = outgoing_[static_cast<size_t>(*sequence - outgoing_first_)];
  if (!acknowledged.bytes) return;  // acknowledged before
  // Round-trip estimate: rto = srtt + max(10 ms, 4 * variation), at most the ceiling.
  auto sample = std::chrono::duration_cast<milliseconds>(Clock::now() - acknowledged.sent);
  // The variation uses the old srtt, so it comes first. With srtt 100 ms, rttvar 20 and a sample
  // of 140: rttvar (60+40)/4 = 25, srtt (700+140)/8 = 105, rto 105 + 100 = 205 ms, unless max_rto
  // is lower.
  rttvar_ = (rttvar_ * 3 + std::chrono::abs(srtt_ - sample)) / 4;
  srtt_ = (srtt_ * 7 + sample) / 8;
  rto_ = std::min(srtt_ + std::max(milliseconds(10), rttvar_ * 4), options_.tuning.max_rto);
  acknowledged.bytes.reset();
  --in_flight_;
  // Entries leave only from the front, which keeps outgoing_first_ the sequence of outgoing_[0].
  while (!outgoing_.empty() && !outgoing_.front().bytes) {
    outgoing_.pop_front();
    ++outgoing_first_;
  }
  if (ending_) {
    // While ending, the acknowledgement that empties the window closes at once instead of waiting
    // for end_timer_.
    if (awaiting_flag_ && in_flight_ == 0) Close();
    return;
  }
  callbacks_.on_writable();
}

void DataChannel::SendStream(PayloadType type, std::string_view payload) {
  // Each stream message takes the next sequence and stays in outgoing_ until acknowledged;
  // in_flight_ counts them for free_window.
  auto bytes = std::make_shared<const std::string>(
      EncodeParts(kInputStreamData, NowMs(), next_sequence_++, 0, NewMessageId(), type, payload));
  outgoing_.push_back(Outgoing{bytes, Clock::now(), 0});
  ++in_flight_;
  ws_->Send(std::move(bytes));
}

void DataChannel::SendOutput(std::string_view bytes) {
  // With a kMaxPayload of 1024, say, 2500 bytes go as 1024, 1024 and 452; empty input sends
  // nothing.
  for (size_t offset = 0; offset < bytes.size(); offset += kMaxPayload) {
    SendStream(PayloadType::kOutput, bytes.substr(offset, kMaxPayload));
  }
}

void DataChannel::SendFlag(FlagValue flag) {
  SendStream(PayloadType::kFlag, BigEndian32(static_cast<uint32_t>(flag)));
}

size_t DataChannel::free_window() const {
  return in_flight_ >= kMaxInFlight ? 0 : kMaxInFlight - in_flight_;
}

void DataChannel::ScheduleResend() {
  resend_timer_.expires_after(options_.tuning.resend_check);
  resend_timer_.async_wait([this](boost::system::error_code ec) {
    // A cancelled wait or a closed channel stops the rescheduling.
    if (ec || closed_) return;
    CheckResend();
    ScheduleResend();
  });
}

void DataChannel::CheckResend() {
  // Only the oldest message is looked at; the others follow as it is acknowledged.
  if (paused_ || outgoing_.empty() || !ws_->open()) return;
  Outgoing& oldest = outgoing_.front();  // never an acknowledged one
  if (Clock::now() - oldest.sent <= rto_) return;
  // While ending, passing max_resends does not end anything again; the oldest message keeps being
  // resent until end_timer_ closes the channel.
  if (++oldest.resends > options_.tuning.max_resends && !ending_) {
    return End(Failure("data channel: no acknowledgement from the agent after " +
                       std::to_string(options_.tuning.max_resends) + " resends"));
  }
  // Restarting its clock gives the next resend a full rto_, which resends do not grow.
  oldest.sent = Clock::now();
  ws_->Send(oldest.bytes);
}

void DataChannel::End(std::exception_ptr failure) {
  if (ending_) return;
  ending_ = true;
  retry_timer_.cancel();
  callbacks_.on_end(failure);
  // Without a finished handshake or an open websocket, no terminate flag could be acknowledged, so
  // the channel closes at once.
  if (!handshake_done_ || !ws_ || !ws_->open()) return Close();
  // Resends go on while waiting, so a lost flag is sent again.
  SendFlag(FlagValue::kTerminateSession);
  awaiting_flag_ = true;
  // If the flag goes unacknowledged for terminate_wait, Close runs anyway.
  end_timer_.expires_after(options_.tuning.terminate_wait);
  end_timer_.async_wait([this](boost::system::error_code ec) {
    if (!ec) Close();
  });
}

void DataChannel::Close() {
  if (closed_) return;
  closed_ = true;
  awaiting_flag_ = false;
  resend_timer_.cancel();
  // Both the websocket's close and the timer can reach finish; the shared flag lets only the first
  // one run it.
  auto finished = std::make_shared<bool>(false);
  auto finish = [this, finished] {
    if (std::exchange(*finished, true)) return;
    end_timer_.cancel();
    // Also when the agent was told: a session the agent never heard end must not linger.
    try {
      if (options_.terminate) options_.terminate();
    } catch (const std::exception&) {
      // Nothing more can be done; the session's own outcome is what the caller needs.
    }
    callbacks_.on_closed();
  };
  // end_timer_ now bounds the websocket's close. expires_after cancels End's earlier wait, whose
  // handler then sees an error and does nothing.
  end_timer_.expires_after(options_.tuning.terminate_wait);
  end_timer_.async_wait([this, finish](boost::system::error_code ec) {
    if (ec) return;
    // On timeout, the websocket is abandoned instead of being waited for.
    ws_->Abandon();
    finish();
  });
  if (ws_) {
    ws_->Close(finish);
  } else {
    finish();
  }
}

}  // namespace orvo::tunnel::session
