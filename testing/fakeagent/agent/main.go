// fakeagent plays the session service and the agent on the bastion host at once, on loopback,
// for the tests of the tunnel's data channel. It prints its port on the first line of standard
// output and then one JSON event per line (open frames, handshake, flags, protocol faults, and on
// SIGUSR1 the counts of messages so far).
package main

import (
	"crypto/tls"
	"encoding/json"
	"flag"
	"fmt"
	"net"
	"net/http"
	"os"
	"os/signal"
	"sync"
	"syscall"
	"time"

	"github.com/gorilla/websocket"
)

var (
	certFile     = flag.String("cert", "", "TLS certificate (PEM)")
	keyFile      = flag.String("key", "", "TLS key (PEM)")
	tokens       = flag.String("tokens", "session-token-value", "accepted tokens, comma-separated")
	agentVersion = flag.String("agent-version", "3.2.1705.0", "the AgentVersion of the handshake")
	dest         = flag.String("dest", "", "destination host:port; empty: a built-in echo server")
	chunking     = flag.String("chunk", "1024", "smux bytes per message: a number, or random")
	dropEvery    = flag.Int("drop-every", 0, "ignore the first copy of every Nth client message")
	duplicate    = flag.Bool("duplicate", false, "send every stream message twice")
	reorder      = flag.Bool("reorder", false, "swap every two stream messages")
	keepalive    = flag.Bool("keepalive", false, "smux keepalive on")
	kaInterval   = flag.Duration("keepalive-interval", 10*time.Second, "smux NOP interval")
	kaTimeout    = flag.Duration("keepalive-timeout", 30*time.Second, "smux silence limit")
	closeAfter   = flag.Int("close-after", 0, "drop the websocket once after N client messages")
	closeWith    = flag.String("close-with", "", "with -close-after: end that websocket with "+
		"these bytes (hex, hand-built frames) instead, and record the client's close "+
		"(event \"client_close\")")
	encryption   = flag.Bool("request-encryption", false, "ask for KMS encryption")
	sessionType  = flag.String("session-type", "Port", "the SessionType asked for; empty: none")
	window       = flag.Int("window", 1000, "most unacknowledged messages the agent sends")
	deafAfter    = flag.Int("deaf-after", 0, "ignore every client message after the first N")
	closeChannel = flag.Int("close-channel-after", 0, "send channel_closed after N client messages")
	closeOutput  = flag.String("close-channel-output", "Session closed by the test.", "the Output of channel_closed")
	customerText = flag.String("customer-message", "", "the CustomerMessage of HandshakeComplete")
	repeatShake  = flag.String("repeat-handshake", "", "after the handshake: complete (a second "+
		"HandshakeComplete at once), complete-on-stream (one as the first stream opens) or request "+
		"(a second HandshakeRequest, of a basic-mode agent)")
	gapAt     = flag.Int64("gap-at", -1, "withhold the agent message of this sequence number until gap-count later ones went out")
	gapCount  = flag.Int64("gap-count", 1100, "see gap-at")
	dropLater = flag.Bool("drop-reconnects", false, "close every websocket after the first right after its open frame")
	badSmux   = flag.Bool("bad-smux", false, "answer the first stream with a frame of smux version 2")
	floodDeaf = flag.Int("flood-deaf", 0, "after the handshake, read nothing more and send a "+
		"delivered message again N times (event \"flooded\" every 1000)")
)

var (
	outMu sync.Mutex
)

// event prints one JSON line of what the tests assert on.
func event(kind string, fields map[string]interface{}) {
	if fields == nil {
		fields = map[string]interface{}{}
	}
	fields["event"] = kind
	line, _ := json.Marshal(fields)
	outMu.Lock()
	defer outMu.Unlock()
	os.Stdout.Write(append(line, '\n'))
}

func fault(format string, args ...interface{}) {
	event("fault", map[string]interface{}{"text": fmt.Sprintf(format, args...)})
}

func main() {
	flag.Parse()
	destination := *dest
	if destination == "" {
		destination = startEcho()
	}
	listener, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	if *certFile != "" {
		cert, err := tls.LoadX509KeyPair(*certFile, *keyFile)
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		listener = tls.NewListener(listener, &tls.Config{Certificates: []tls.Certificate{cert}})
	}
	_, port, _ := net.SplitHostPort(listener.Addr().String())
	fmt.Println(port)
	s := newSession(destination)
	usr1 := make(chan os.Signal, 1)
	signal.Notify(usr1, syscall.SIGUSR1)
	go func() {
		for range usr1 {
			s.stats()
		}
	}()
	upgrader := websocket.Upgrader{ReadBufferSize: 64 << 10, WriteBufferSize: 64 << 10}
	http.HandleFunc("/v1/data-channel/", func(w http.ResponseWriter, r *http.Request) {
		conn, err := upgrader.Upgrade(w, r, nil)
		if err != nil {
			return
		}
		s.serve(conn)
	})
	http.Serve(listener, nil)
}

// startEcho runs a TCP echo server on loopback and gives its address.
func startEcho() string {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	go func() {
		for {
			c, err := l.Accept()
			if err != nil {
				return
			}
			go func() {
				defer c.Close()
				buf := make([]byte, 32<<10)
				for {
					n, err := c.Read(buf)
					if n > 0 {
						if _, werr := c.Write(buf[:n]); werr != nil {
							return
						}
					}
					if err != nil {
						return
					}
				}
			}()
		}
	}()
	return l.Addr().String()
}
