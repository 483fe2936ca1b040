package main

import (
	"encoding/binary"
	"encoding/hex"
	"encoding/json"
	"math/rand"
	"net"
	"strconv"
	"strings"
	"sync"
	"time"

	"github.com/gorilla/websocket"
)

type pending struct {
	raw  []byte
	id   [16]byte
	sent time.Time
}

// forwarder is the port plugin's side: basic or multiplexed.
type forwarder interface {
	input(payload []byte)
	flag(value uint32)
	stop()
}

// session is the one session of this fake; it outlives reconnected websockets.
type session struct {
	dest string

	mu            sync.Mutex
	room          *sync.Cond
	conn          *websocket.Conn
	outSeq        int64
	outgoing      map[int64]*pending
	inExpected    int64
	held          map[int64]*message
	started       bool
	done          bool
	clientCount   int
	dropped       map[int64]bool
	closedOnce    bool
	closedWith    *websocket.Conn // the websocket -close-with ends
	channelClosed bool
	reorderHeld   []byte
	fwd           forwarder
	clientAcks    int  // acknowledgements received, for the stats event
	deaf          bool // -flood-deaf: nothing more is read

	writeMu sync.Mutex
}

func newSession(dest string) *session {
	s := &session{dest: dest, outgoing: map[int64]*pending{}, held: map[int64]*message{},
		dropped: map[int64]bool{}}
	s.room = sync.NewCond(&s.mu)
	go s.resendLoop()
	if *reorder {
		go s.flushReordered()
	}
	return s
}

func (s *session) serve(conn *websocket.Conn) {
	kind, data, err := conn.ReadMessage()
	if err != nil {
		return
	}
	var open map[string]interface{}
	if kind != websocket.TextMessage || json.Unmarshal(data, &open) != nil {
		fault("first frame is no text JSON open frame")
		conn.Close()
		return
	}
	for _, key := range []string{"MessageSchemaVersion", "RequestId", "TokenValue", "ClientId", "ClientVersion"} {
		if text, ok := open[key].(string); !ok || text == "" {
			fault("open frame lacks %s", key)
		}
	}
	token, _ := open["TokenValue"].(string)
	event("open", map[string]interface{}{"token": token, "client_id": open["ClientId"],
		"request_id": open["RequestId"], "client_version": open["ClientVersion"]})
	accepted := false
	for _, t := range strings.Split(*tokens, ",") {
		accepted = accepted || t == token
	}
	if !accepted {
		event("refused", map[string]interface{}{"token": token})
		conn.Close()
		return
	}
	s.mu.Lock()
	if *dropLater && s.started {
		s.mu.Unlock()
		event("dropped_websocket", nil)
		conn.Close()
		return
	}
	s.conn = conn
	first := !s.started
	s.started = true
	var again [][]byte
	for seq := int64(0); seq < s.outSeq; seq++ {
		if p, ok := s.outgoing[seq]; ok && !s.withheld(seq) {
			p.sent = time.Now()
			again = append(again, p.raw)
		}
	}
	s.mu.Unlock()
	for _, raw := range again {
		s.write(raw)
	}
	if first {
		go s.sendHandshakeRequest(*agentVersion)
	}
	for {
		s.mu.Lock()
		deaf := s.deaf
		s.mu.Unlock()
		if deaf {
			select {} // the peer's writes back up from here on
		}
		_, raw, err := conn.ReadMessage()
		s.mu.Lock()
		closing := s.closedWith == conn
		if err != nil && s.conn == conn {
			s.conn = nil
		}
		s.mu.Unlock()
		if err != nil {
			if closing {
				// The library reports a hang-up without a close frame as code 1006, which no
				// close frame may carry.
				closed, ok := err.(*websocket.CloseError)
				if !ok || closed.Code == websocket.CloseAbnormalClosure {
					event("client_close", map[string]interface{}{"error": err.Error()})
				}
				conn.Close()
			}
			return
		}
		if !closing { // nothing more is taken from a websocket being closed
			s.onMessage(conn, raw)
		}
	}
}

func (s *session) write(raw []byte) {
	s.mu.Lock()
	conn := s.conn
	s.mu.Unlock()
	if conn == nil {
		return // resent after the reconnect
	}
	s.writeMu.Lock()
	defer s.writeMu.Unlock()
	conn.WriteMessage(websocket.BinaryMessage, raw)
}

// sendStream sends the next output_stream_data, waiting while the window is full.
func (s *session) sendStream(payloadType uint32, payload []byte) {
	s.mu.Lock()
	for len(s.outgoing) >= *window && !s.done {
		s.room.Wait()
	}
	if s.done {
		s.mu.Unlock()
		return
	}
	m := &message{Type: "output_stream_data", Sequence: s.outSeq, ID: newID(),
		PayloadType: payloadType, Payload: append([]byte(nil), payload...)}
	if m.Sequence == 0 {
		m.Flags = 1
	}
	s.outSeq++
	raw := encode(m)
	s.outgoing[m.Sequence] = &pending{raw: raw, id: m.ID, sent: time.Now()}
	if s.withheld(m.Sequence) {
		s.mu.Unlock()
		event("withheld", map[string]interface{}{"sequence": m.Sequence})
		return
	}
	var first []byte
	if *reorder && payloadType == ptOutput {
		if s.reorderHeld == nil {
			s.reorderHeld = raw
			s.mu.Unlock()
			return
		}
		first, s.reorderHeld = s.reorderHeld, nil
	}
	s.mu.Unlock()
	s.write(raw)
	if first != nil {
		s.write(first)
	}
	if *duplicate {
		s.write(raw)
	}
}

// withheld tells whether message seq is the gap the -gap-at flag makes; runs with mu held.
func (s *session) withheld(seq int64) bool {
	return seq == *gapAt && s.outSeq <= *gapAt+*gapCount
}

func (s *session) flushReordered() {
	for range time.Tick(20 * time.Millisecond) {
		s.mu.Lock()
		raw := s.reorderHeld
		s.reorderHeld = nil
		s.mu.Unlock()
		if raw != nil {
			s.write(raw)
		}
	}
}

// resendLoop resends the oldest unacknowledged message, as the agent does.
func (s *session) resendLoop() {
	for range time.Tick(100 * time.Millisecond) {
		s.mu.Lock()
		var oldest *pending
		oldestSeq := int64(-1)
		for seq, p := range s.outgoing {
			if oldestSeq < 0 || seq < oldestSeq {
				oldest, oldestSeq = p, seq
			}
		}
		var raw []byte
		if oldest != nil && time.Since(oldest.sent) > 300*time.Millisecond && !s.withheld(oldestSeq) {
			oldest.sent = time.Now()
			raw = oldest.raw
		}
		s.mu.Unlock()
		if raw != nil {
			event("resent", map[string]interface{}{"sequence": oldestSeq})
			s.write(raw)
		}
	}
}

func (s *session) sendHandshakeRequest(version string) {
	host, port, _ := net.SplitHostPort(s.dest)
	actions := []interface{}{}
	if *sessionType != "" {
		actions = append(actions, map[string]interface{}{
			"ActionType": "SessionType",
			"ActionParameters": map[string]interface{}{
				"SessionType": *sessionType,
				"Properties": map[string]string{"portNumber": port, "type": "LocalPortForwarding",
					"host": host, "localPortNumber": "0"},
			},
		})
	}
	if *encryption {
		actions = append(actions, map[string]interface{}{"ActionType": "KMSEncryption",
			"ActionParameters": map[string]string{"KMSKeyId": "alias/test"}})
	}
	payload, _ := json.Marshal(map[string]interface{}{"AgentVersion": version,
		"RequestedClientActions": actions})
	s.sendStream(ptHandshakeRequest, payload)
}

func (s *session) sendHandshakeComplete() {
	payload, _ := json.Marshal(map[string]interface{}{"HandshakeTimeToComplete": 1000000,
		"CustomerMessage": *customerText})
	s.sendStream(ptHandshakeComplete, payload)
}

func (s *session) onMessage(conn *websocket.Conn, raw []byte) {
	m, err := decode(raw)
	if err != nil {
		fault("bad client message: %v", err)
		return
	}
	switch m.Type {
	case "acknowledge":
		s.onAcknowledge(m)
	case "input_stream_data":
		s.onInput(conn, m)
	default:
		fault("unexpected message type %q", m.Type)
	}
}

// stats prints what the client sent so far, for bench/tunnel's messages per MiB.
func (s *session) stats() {
	s.mu.Lock()
	fields := map[string]interface{}{"client_stream": s.clientCount, "client_acks": s.clientAcks,
		"agent_stream": s.outSeq}
	s.mu.Unlock()
	event("stats", fields)
}

func (s *session) onAcknowledge(m *message) {
	var ack struct {
		AcknowledgedMessageType           string
		AcknowledgedMessageId             string
		AcknowledgedMessageSequenceNumber int64
		IsSequentialMessage               bool
	}
	if json.Unmarshal(m.Payload, &ack) != nil {
		fault("acknowledgement is no JSON")
		return
	}
	if m.Flags != 3 || m.Sequence != 0 || ack.AcknowledgedMessageType != "output_stream_data" ||
		!ack.IsSequentialMessage {
		fault("acknowledgement fields: flags %d seq %d %+v", m.Flags, m.Sequence, ack)
	}
	s.mu.Lock()
	defer s.mu.Unlock()
	s.clientAcks++
	p, ok := s.outgoing[ack.AcknowledgedMessageSequenceNumber]
	if !ok {
		return
	}
	if ack.AcknowledgedMessageId != idText(p.id) {
		fault("acknowledgement id %s for message %s", ack.AcknowledgedMessageId, idText(p.id))
	}
	delete(s.outgoing, ack.AcknowledgedMessageSequenceNumber)
	s.room.Broadcast()
}

func (s *session) acknowledge(m *message) {
	payload, _ := json.Marshal(map[string]interface{}{
		"AcknowledgedMessageType":           m.Type,
		"AcknowledgedMessageId":             idText(m.ID),
		"AcknowledgedMessageSequenceNumber": m.Sequence,
		"IsSequentialMessage":               true,
	})
	s.write(encode(&message{Type: "acknowledge", Flags: 3, ID: newID(), Payload: payload}))
}

func (s *session) onInput(conn *websocket.Conn, m *message) {
	s.mu.Lock()
	s.clientCount++
	count := s.clientCount
	if *deafAfter > 0 && count > *deafAfter {
		s.mu.Unlock()
		return
	}
	if *dropEvery > 0 && count%*dropEvery == 0 && !s.dropped[m.Sequence] {
		s.dropped[m.Sequence] = true
		s.mu.Unlock()
		event("dropped", map[string]interface{}{"sequence": m.Sequence})
		return
	}
	if *closeAfter > 0 && count >= *closeAfter && !s.closedOnce {
		s.closedOnce = true
		if *closeWith != "" {
			s.closedWith = conn
			s.conn = nil // what the agent sends next waits for the reconnect
		}
		s.mu.Unlock()
		event("dropped_websocket", nil)
		if *closeWith != "" {
			s.endWith(conn)
		} else {
			conn.Close()
		}
		return
	}
	closeChannel := *closeChannel > 0 && count >= *closeChannel && !s.channelClosed
	s.channelClosed = s.channelClosed || closeChannel
	var ready []*message
	if m.Sequence < s.inExpected {
		event("duplicate", map[string]interface{}{"sequence": m.Sequence})
	} else {
		s.held[m.Sequence] = m
		for {
			next, ok := s.held[s.inExpected]
			if !ok {
				break
			}
			delete(s.held, s.inExpected)
			s.inExpected++
			ready = append(ready, next)
		}
	}
	s.mu.Unlock()
	s.acknowledge(m)
	for _, r := range ready {
		s.process(r)
	}
	if closeChannel {
		payload, _ := json.Marshal(map[string]interface{}{"MessageType": "channel_closed",
			"SessionId": "s", "Output": *closeOutput, "SchemaVersion": 1})
		s.write(encode(&message{Type: "channel_closed", ID: newID(), Payload: payload}))
	}
}

// endWith sends the -close-with bytes as they are; the client's close frame, or what came instead,
// is recorded as it arrives (see serve).
func (s *session) endWith(conn *websocket.Conn) {
	raw, err := hex.DecodeString(*closeWith)
	if err != nil {
		fault("-close-with: %v", err)
	}
	conn.SetCloseHandler(func(code int, text string) error {
		event("client_close", map[string]interface{}{"code": code, "text": text})
		return nil
	})
	s.writeMu.Lock()
	defer s.writeMu.Unlock()
	conn.UnderlyingConn().Write(raw)
}

func (s *session) process(m *message) {
	switch m.PayloadType {
	case ptHandshakeResponse:
		var response struct {
			ClientVersion          string
			ProcessedClientActions []struct {
				ActionType   string
				ActionStatus int
			}
		}
		json.Unmarshal(m.Payload, &response)
		event("handshake_response", map[string]interface{}{"client_version": response.ClientVersion,
			"actions": response.ProcessedClientActions, "sequence": m.Sequence})
		if m.Sequence != 0 || !versionAtLeast(response.ClientVersion, "1.1.70") {
			fault("handshake response: sequence %d, client version %q", m.Sequence,
				response.ClientVersion)
		}
		for _, a := range response.ProcessedClientActions {
			if a.ActionStatus != 1 {
				fault("action %s failed", a.ActionType)
				return
			}
		}
		s.mu.Lock()
		if s.fwd != nil {
			s.mu.Unlock()
			fault("a second handshake response")
			return
		}
		if versionAbove(*agentVersion, "3.0.196.0") {
			s.fwd = newMux(s)
		} else {
			s.fwd = newBasic(s)
		}
		s.mu.Unlock()
		go func() {
			s.sendHandshakeComplete()
			if *floodDeaf > 0 {
				s.flood(*floodDeaf)
			}
			switch *repeatShake {
			case "complete":
				s.sendHandshakeComplete()
			case "request":
				s.sendHandshakeRequest("3.0.100.0")
			}
		}()
	case ptOutput:
		s.mu.Lock()
		fwd := s.fwd
		s.mu.Unlock()
		if fwd == nil {
			fault("stream data before the handshake completed")
			return
		}
		fwd.input(m.Payload)
	case ptFlag:
		if len(m.Payload) != 4 {
			fault("flag payload of %d bytes", len(m.Payload))
			return
		}
		value := binary.BigEndian.Uint32(m.Payload)
		event("flag", map[string]interface{}{"value": value})
		s.mu.Lock()
		fwd := s.fwd
		if value == flagTerminateSession {
			s.done = true
			s.room.Broadcast()
		}
		s.mu.Unlock()
		if fwd != nil {
			fwd.flag(value)
		}
	default:
		fault("unexpected payload type %d", m.PayloadType)
	}
}

func parseVersion(v string) []int {
	var parts []int
	for _, p := range strings.Split(v, ".") {
		n, err := strconv.Atoi(p)
		if err != nil {
			return nil
		}
		parts = append(parts, n)
	}
	return parts
}

func compareVersions(a, b string) int {
	pa, pb := parseVersion(a), parseVersion(b)
	for i := 0; i < len(pa) && i < len(pb); i++ {
		if pa[i] != pb[i] {
			if pa[i] < pb[i] {
				return -1
			}
			return 1
		}
	}
	return len(pa) - len(pb)
}

func versionAtLeast(a, b string) bool { return parseVersion(a) != nil && compareVersions(a, b) >= 0 }
func versionAbove(a, b string) bool   { return parseVersion(a) != nil && compareVersions(a, b) > 0 }

// chunkSizes cuts n bytes into the message sizes the -chunk flag asks for.
func chunkSize(left int) int {
	size := 1024
	switch *chunking {
	case "1":
		size = 1
	case "random":
		size = 1 + rand.Intn(2048)
	default:
		if n, err := strconv.Atoi(*chunking); err == nil && n > 0 {
			size = n
		}
	}
	if size > left {
		size = left
	}
	return size
}

// flood stops reading and sends a message of sequence 0 (delivered long ago, so acknowledged
// again each time) `copies` times, until a write fails.
func (s *session) flood(copies int) {
	s.mu.Lock()
	s.deaf = true
	conn := s.conn
	s.mu.Unlock()
	raw := encode(&message{Type: "output_stream_data", Sequence: 0, ID: newID(),
		PayloadType: ptOutput, Payload: []byte("again")})
	for sent := 1; sent <= copies && conn != nil; sent++ {
		s.writeMu.Lock()
		err := conn.WriteMessage(websocket.BinaryMessage, raw)
		s.writeMu.Unlock()
		if err != nil {
			return
		}
		if sent%1000 == 0 || sent == copies {
			event("flooded", map[string]interface{}{"count": sent})
		}
	}
}
