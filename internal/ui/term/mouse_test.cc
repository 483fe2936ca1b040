/*
 * Checks SGR mouse parsing through KeyDecoder, as the program receives reports: each row is fed
 * whole to a fresh decoder and must give exactly one key, a kMouse with the expected event or, for
 * a malformed report, some other type. A second test cuts one report over three reads.
 */
#include "internal/ui/term/mouse.h"

#include <gtest/gtest.h>

#include "internal/ui/term/keys.h"

namespace orvo::ui::term {
namespace {

// An expected event with no modifier held; With sets them.
MouseMsg Event(MouseAction action, MouseButton button, int x, int y) {
  MouseMsg mouse;
  mouse.action = action;
  mouse.button = button;
  mouse.x = x;
  mouse.y = y;
  return mouse;
}

MouseMsg With(MouseMsg mouse, bool shift, bool alt, bool ctrl) {
  mouse.shift = shift;
  mouse.alt = alt;
  mouse.ctrl = ctrl;
  return mouse;
}

// Through the key decoder, as the program reads them from the terminal.
TEST(MouseTest, SgrReportsTable) {
  using A = MouseAction;
  using B = MouseButton;
  // A nullopt mouse still demands exactly one key, just not a mouse one.
  struct Case {
    std::string bytes;
    std::optional<MouseMsg> mouse;  // nothing: no mouse report
  };
  // Cells come out 0-based: column 10, row 5 give x 9, y 4. Code 30 is 16 + 8 + 4 + 2: the right
  // button with all three modifiers.
  const Case cases[] = {
      {"\x1b[<0;1;1M", Event(A::kPress, B::kLeft, 0, 0)},
      {"\x1b[<0;10;5m", Event(A::kRelease, B::kLeft, 9, 4)},
      {"\x1b[<1;3;4M", Event(A::kPress, B::kMiddle, 2, 3)},
      {"\x1b[<2;3;4M", Event(A::kPress, B::kRight, 2, 3)},
      {"\x1b[<2;3;4m", Event(A::kRelease, B::kRight, 2, 3)},
      {"\x1b[<64;7;8M", Event(A::kWheel, B::kWheelUp, 6, 7)},
      {"\x1b[<65;7;8M", Event(A::kWheel, B::kWheelDown, 6, 7)},
      {"\x1b[<66;7;8M", Event(A::kWheel, B::kWheelLeft, 6, 7)},
      {"\x1b[<67;7;8M", Event(A::kWheel, B::kWheelRight, 6, 7)},
      {"\x1b[<128;1;1M", Event(A::kPress, B::kBackward, 0, 0)},
      {"\x1b[<129;1;1m", Event(A::kRelease, B::kForward, 0, 0)},
      {"\x1b[<32;5;5M", Event(A::kMotion, B::kLeft, 4, 4)},
      {"\x1b[<35;5;5M", Event(A::kMotion, B::kNone, 4, 4)},
      // Shift 4, Alt 8, Ctrl 16, on buttons and the wheel alike.
      {"\x1b[<4;2;2M", With(Event(A::kPress, B::kLeft, 1, 1), true, false, false)},
      {"\x1b[<8;2;2M", With(Event(A::kPress, B::kLeft, 1, 1), false, true, false)},
      {"\x1b[<16;2;2m", With(Event(A::kRelease, B::kLeft, 1, 1), false, false, true)},
      {"\x1b[<30;2;2M", With(Event(A::kPress, B::kRight, 1, 1), true, true, true)},
      {"\x1b[<81;2;2M", With(Event(A::kWheel, B::kWheelDown, 1, 1), false, false, true)},
      // Cells beyond 223, where the older encoding ends, and far beyond.
      {"\x1b[<0;224;224M", Event(A::kPress, B::kLeft, 223, 223)},
      {"\x1b[<0;300;250M", Event(A::kPress, B::kLeft, 299, 249)},
      {"\x1b[<65;2000;1500M", Event(A::kWheel, B::kWheelDown, 1999, 1499)},
      // Not reports: no cell 0, missing or extra numbers, other final bytes, no '<', numbers
      // past an int, buttons that do not exist.
      {"\x1b[<0;0;5M", std::nullopt},
      {"\x1b[<0;5;0M", std::nullopt},
      {"\x1b[<0;5M", std::nullopt},
      {"\x1b[<0;5;5;5M", std::nullopt},
      {"\x1b[<0;;5M", std::nullopt},
      {"\x1b[<;1;1M", std::nullopt},
      {"\x1b[<0;1;1x", std::nullopt},
      {"\x1b[0;1;1M", std::nullopt},
      {"\x1b[<0;99999999999;1M", std::nullopt},
      {"\x1b[<-1;1;1M", std::nullopt},
      {"\x1b[<130;1;1M", std::nullopt},
      {"\x1b[<256;1;1M", std::nullopt},
  };
  for (const Case& c : cases) {
    // The escape byte is dropped from the trace so the printed sequence stays readable.
    SCOPED_TRACE(c.bytes.substr(1));
    KeyDecoder decoder;
    const std::vector<Key> keys = decoder.Feed(c.bytes);
    // Rejected reports must still be consumed as a single key rather than splitting into stray
    // keys.
    ASSERT_EQ(keys.size(), 1u);
    if (c.mouse) {
      EXPECT_EQ(keys[0].type, KeyType::kMouse);
      EXPECT_EQ(keys[0].mouse, *c.mouse);
    } else {
      EXPECT_NE(keys[0].type, KeyType::kMouse);
    }
  }
}

// Cut inside both the column and the row, the report yields nothing until its final 'M'; the 'q'
// in the same read decodes after it.
TEST(MouseTest, ReportCutBetweenReadsWaitsForItsEnd) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[<0;30").empty());
  EXPECT_TRUE(decoder.Feed("0;2").empty());
  const std::vector<Key> keys = decoder.Feed("50Mq");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].mouse, Event(MouseAction::kPress, MouseButton::kLeft, 299, 249));
  EXPECT_EQ(keys[1].Name(), "q");
}

}  // namespace
}  // namespace orvo::ui::term
