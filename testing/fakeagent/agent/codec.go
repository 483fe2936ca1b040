// The binary messages of the data channel, written here independently of the client's codec so
// each checks the other.
package main

import (
	"bytes"
	"crypto/rand"
	"crypto/sha256"
	"encoding/binary"
	"errors"
	"fmt"
	"strings"
	"time"
)

const (
	headerLength = 116

	ptOutput            = 1
	ptHandshakeRequest  = 5
	ptHandshakeResponse = 6
	ptHandshakeComplete = 7
	ptFlag              = 10

	flagDisconnectToPort   = 1
	flagTerminateSession   = 2
	flagConnectToPortError = 3
)

type message struct {
	Type        string
	Schema      uint32
	CreatedMs   uint64
	Sequence    int64
	Flags       uint64
	ID          [16]byte // canonical UUID byte order
	PayloadType uint32
	Payload     []byte
}

func newID() [16]byte {
	var id [16]byte
	if _, err := rand.Read(id[:]); err != nil {
		panic(err)
	}
	id[6] = id[6]&0x0f | 0x40
	id[8] = id[8]&0x3f | 0x80
	return id
}

func idText(id [16]byte) string {
	return fmt.Sprintf("%x-%x-%x-%x-%x", id[0:4], id[4:6], id[6:8], id[8:10], id[10:16])
}

func encode(m *message) []byte {
	var b bytes.Buffer
	binary.Write(&b, binary.BigEndian, uint32(headerLength))
	b.WriteString(m.Type + strings.Repeat(" ", 32-len(m.Type)))
	binary.Write(&b, binary.BigEndian, uint32(1))
	created := m.CreatedMs
	if created == 0 {
		created = uint64(time.Now().UnixMilli())
	}
	binary.Write(&b, binary.BigEndian, created)
	binary.Write(&b, binary.BigEndian, m.Sequence)
	binary.Write(&b, binary.BigEndian, m.Flags)
	b.Write(m.ID[8:16])
	b.Write(m.ID[0:8])
	digest := sha256.Sum256(m.Payload)
	b.Write(digest[:])
	binary.Write(&b, binary.BigEndian, m.PayloadType)
	binary.Write(&b, binary.BigEndian, uint32(len(m.Payload)))
	b.Write(m.Payload)
	return b.Bytes()
}

// decode checks what the client must always get right: the header constants, the padding, the
// length and the digest.
func decode(raw []byte) (*message, error) {
	if len(raw) < 120 {
		return nil, errors.New("message shorter than its header")
	}
	if hl := binary.BigEndian.Uint32(raw[0:4]); hl != headerLength {
		return nil, fmt.Errorf("header length %d", hl)
	}
	typeField := string(raw[4:36])
	m := &message{Type: strings.TrimRight(typeField, " ")}
	if strings.ContainsRune(m.Type, 0) || strings.Contains(m.Type, " ") {
		return nil, fmt.Errorf("message type %q not padded with spaces", typeField)
	}
	m.Schema = binary.BigEndian.Uint32(raw[36:40])
	m.CreatedMs = binary.BigEndian.Uint64(raw[40:48])
	m.Sequence = int64(binary.BigEndian.Uint64(raw[48:56]))
	m.Flags = binary.BigEndian.Uint64(raw[56:64])
	copy(m.ID[8:16], raw[64:72])
	copy(m.ID[0:8], raw[72:80])
	m.PayloadType = binary.BigEndian.Uint32(raw[112:116])
	m.Payload = raw[120:]
	if m.Schema != 1 || m.CreatedMs == 0 {
		return nil, fmt.Errorf("schema %d, created %d", m.Schema, m.CreatedMs)
	}
	if n := binary.BigEndian.Uint32(raw[116:120]); int(n) != len(m.Payload) {
		return nil, fmt.Errorf("payload length %d for %d bytes", n, len(m.Payload))
	}
	if digest := sha256.Sum256(m.Payload); !bytes.Equal(digest[:], raw[80:112]) {
		return nil, errors.New("payload digest mismatch")
	}
	return m, nil
}
