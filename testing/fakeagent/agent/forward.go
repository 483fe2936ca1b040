package main

import (
	"encoding/binary"
	"io"
	"net"
	"sync"

	"github.com/xtaci/smux"
)

// muxConn carries the smux session's bytes in Output payloads.
type muxConn struct {
	s *session
	r *io.PipeReader
	w *io.PipeWriter
	// Client payloads on their way into the smux session, so a full session buffer does not
	// stop the websocket reader (and with it the acknowledgements the agent's own sending needs).
	in chan []byte
}

func (c *muxConn) Read(b []byte) (int, error) { return c.r.Read(b) }

func (c *muxConn) Write(b []byte) (int, error) {
	for sent := 0; sent < len(b); {
		n := chunkSize(len(b) - sent)
		c.s.sendStream(ptOutput, b[sent:sent+n])
		sent += n
	}
	return len(b), nil
}

func (c *muxConn) Close() error { return c.w.Close() }

type mux struct {
	conn       *muxConn
	session    *smux.Session
	streamSeen bool // only the accept loop reads and writes it
}

const smuxCmdPsh = 2

func newMux(s *session) forwarder {
	r, w := io.Pipe()
	conn := &muxConn{s: s, r: r, w: w, in: make(chan []byte, 10000)}
	go func() {
		for payload := range conn.in {
			w.Write(payload)
		}
	}()
	config := smux.DefaultConfig()
	config.Version = 1
	config.KeepAliveDisabled = !*keepalive
	config.KeepAliveInterval = *kaInterval
	config.KeepAliveTimeout = *kaTimeout
	session, err := smux.Server(conn, config)
	if err != nil {
		panic(err)
	}
	m := &mux{conn: conn, session: session}
	go m.accept(s)
	return m
}

func (m *mux) accept(s *session) {
	for {
		stream, err := m.session.AcceptStream()
		if err != nil {
			event("smux_closed", map[string]interface{}{"error": err.Error()})
			return
		}
		event("stream", map[string]interface{}{"id": stream.ID()})
		if first := !m.streamSeen; first {
			m.streamSeen = true
			if *repeatShake == "complete-on-stream" {
				s.sendHandshakeComplete()
			}
			if *badSmux {
				s.sendStream(ptOutput, []byte{2, byte(smuxCmdPsh), 0, 0, 0, 0, 0, 0})
			}
		}
		go func() {
			dest, err := net.Dial("tcp", s.dest)
			if err != nil {
				flag := make([]byte, 4)
				binary.BigEndian.PutUint32(flag, flagConnectToPortError)
				s.sendStream(ptFlag, flag)
				stream.Close()
				return
			}
			relay(stream, dest)
		}()
	}
}

// relay copies both ways and closes both ends when either direction ends, as the agent does.
func relay(a, b io.ReadWriteCloser) {
	var once sync.Once
	closeBoth := func() { once.Do(func() { a.Close(); b.Close() }) }
	go func() { io.Copy(a, b); closeBoth() }()
	io.Copy(b, a)
	closeBoth()
}

func (m *mux) input(payload []byte) { m.conn.in <- payload }
func (m *mux) flag(value uint32) {
	if value == flagTerminateSession {
		m.stop()
	}
}
func (m *mux) stop() { m.session.Close() }

// basic forwards one destination connection, redialled on data after a disconnect.
type basic struct {
	s    *session
	mu   sync.Mutex
	dest net.Conn
}

func newBasic(s *session) forwarder {
	b := &basic{s: s}
	b.mu.Lock()
	b.dial()
	b.mu.Unlock()
	return b
}

// dial runs with mu held.
func (b *basic) dial() {
	dest, err := net.Dial("tcp", b.s.dest)
	if err != nil {
		flag := make([]byte, 4)
		binary.BigEndian.PutUint32(flag, flagConnectToPortError)
		go b.s.sendStream(ptFlag, flag)
		return
	}
	b.dest = dest
	event("dialled", nil)
	go func() {
		buf := make([]byte, 1024)
		for {
			n, err := dest.Read(buf)
			if n > 0 {
				b.s.sendStream(ptOutput, buf[:n])
			}
			if err != nil {
				return
			}
		}
	}()
}

func (b *basic) input(payload []byte) {
	b.mu.Lock()
	if b.dest == nil {
		b.dial()
	}
	dest := b.dest
	b.mu.Unlock()
	if dest != nil {
		dest.Write(payload)
	}
}

func (b *basic) flag(value uint32) {
	if value == flagDisconnectToPort || value == flagTerminateSession {
		b.stop()
	}
}

func (b *basic) stop() {
	b.mu.Lock()
	defer b.mu.Unlock()
	if b.dest != nil {
		b.dest.Close()
		b.dest = nil
	}
}
