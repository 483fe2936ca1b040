/*
 * Tests KeyDecoder through the names of the keys it yields: a table of whole byte strings, reads
 * cut mid-sequence that must join into one key, a bracketed paste arriving as one marked key, and
 * Flush ending cut sequences. Each case uses a fresh decoder, so no pending bytes carry over from
 * one case to the next.
 */
#include "internal/ui/term/keys.h"

#include <gtest/gtest.h>

namespace orvo::ui::term {
namespace {

// Reduces keys to their names so expectations read as short strings; what Name leaves out, such as
// the paste flag, needs the separate checks below.
std::vector<std::string> Names(const std::vector<Key>& keys) {
  std::vector<std::string> names;
  for (const Key& key : keys) names.push_back(key.Name());
  return names;
}

struct DecodeCase {
  std::string bytes;
  std::vector<std::string> names;
};

// Every row must decode fully in one Feed with nothing left pending, so "\x1b\x1b[A" is Esc then
// Up. The paste row shows "\r\n" arriving as "\n", and the last row an invalid byte becoming
// U+FFFD.
TEST(KeyDecoderTest, Table) {
  const DecodeCase cases[] = {
      {"a", {"a"}},
      {"ab", {"a", "b"}},
      {"é漢😀", {"é", "漢", "😀"}},
      {" ", {"space"}},
      {"\r", {"enter"}},
      {"\n", {"enter"}},
      {"\t", {"tab"}},
      {"\x7f", {"backspace"}},
      {"\x08", {"backspace"}},
      {"\x03", {"ctrl+c"}},
      {"\x01\x1a", {"ctrl+a", "ctrl+z"}},
      {std::string(1, '\0'), {"ctrl+@"}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {"up", "down", "right", "left"}},
      {"\x1bOA\x1bOD", {"up", "left"}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {"home", "end", "home", "end"}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {"home", "end", "home", "end"}},
      {"\x1b[5~\x1b[6~", {"pgup", "pgdown"}},
      {"\x1b[3~\x1b[2~", {"delete", "insert"}},
      {"\x1b[Z", {"shift+tab"}},
      {"\x1b[1;5C\x1b[1;3D\x1b[1;2A", {"ctrl+right", "alt+left", "shift+up"}},
      {"\x1bOP\x1b[15~\x1b[24~", {"f1", "f5", "f12"}},
      {"\x1b"
       "b",
       {"alt+b"}},
      {"\x1b\x7f", {"alt+backspace"}},
      {"\x1b\x1b[A", {"esc", "up"}},
      {"\x1b[<0;10;5M\x1b[<0;10;5ma", {"mouse", "mouse", "a"}},
      {"\x1b[<0;10M\x1b[<1;2;3;4M\x1b[<0;0;1M\x1b[?1;2c",
       {"unknown", "unknown", "unknown", "unknown"}},
      {"\x1b[200~hi\r\nthere\x1b[201~", {"hi\nthere"}},
      {"\xff", {"\uFFFD"}},
  };
  for (const DecodeCase& c : cases) {
    KeyDecoder decoder;
    std::vector<Key> keys = decoder.Feed(c.bytes);
    EXPECT_FALSE(decoder.Pending()) << c.bytes;
    EXPECT_EQ(Names(keys), c.names) << c.bytes;
  }
}

// A lone escape byte could still start a sequence, so Feed yields nothing and holds it until Flush
// calls it Esc.
TEST(KeyDecoderTest, LoneEscapeWaitsForFlush) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Names(decoder.Flush()), std::vector<std::string>{"esc"});
  EXPECT_FALSE(decoder.Pending());
}

// The names from all Feeds together must equal a single decode: sequences, multibyte characters
// and paste end markers cut anywhere wait for their rest.
TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  struct SplitCase {
    std::vector<std::string> reads;
    std::vector<std::string> names;
  };
  const SplitCase cases[] = {
      {{"\x1b", "[A"}, {"up"}},
      {{"\x1b[", "1;5", "C"}, {"ctrl+right"}},
      {{"\xe6", "\xbc\xa2"}, {"漢"}},
      {{"\xf0\x9f", "\x98", "\x80"}, {"😀"}},
      {{"\x1b[200~ab", "c\x1b[2", "01~"}, {"abc"}},
      {{"\x1b[200~a\x1b", "[201~"}, {"a"}},
  };
  for (const SplitCase& c : cases) {
    KeyDecoder decoder;
    std::vector<std::string> names;
    for (const std::string& read : c.reads) {
      for (const std::string& name : Names(decoder.Feed(read))) names.push_back(name);
    }
    EXPECT_EQ(names, c.names) << c.reads[0];
  }
}

// Inside a paste, control bytes and escape sequences stay literal text instead of becoming keys.
TEST(KeyDecoderTest, PasteIsOneKeyMarkedAsPaste) {
  KeyDecoder decoder;
  std::vector<Key> keys = decoder.Feed("\x1b[200~\x03q\x1b[A\x1b[201~");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys[0].paste);
  EXPECT_EQ(keys[0].type, KeyType::kRunes);
  EXPECT_EQ(keys[0].text, "\x03q\x1b[A");
}

// Two of a three-byte character's bytes flush as two U+FFFD, and an unfinished CSI as one unknown
// key.
TEST(KeyDecoderTest, FlushEndsCutSequences) {
  KeyDecoder decoder;
  decoder.Feed("\xe6\xbc");
  EXPECT_EQ(Names(decoder.Flush()), (std::vector<std::string>{"\uFFFD", "\uFFFD"}));
  decoder.Feed("\x1b[1;");
  EXPECT_EQ(Names(decoder.Flush()), std::vector<std::string>{"unknown"});
}

}  // namespace
}  // namespace orvo::ui::term
