/*
 * Drives TextInput and ListCursor with synthetic keys and checks the resulting value, cursor,
 * rendered view, list index and scroll offset. KeysOf turns short names into Key values so each
 * case reads as a key sequence. Edit and view cases focus the input and then set its value, so the
 * cursor starts at the end of the initial text.
 */
#include "internal/ui/term/text_input.h"

#include <gtest/gtest.h>

#include "internal/ui/term/list_cursor.h"

namespace orvo::ui::term {
namespace {

// Keys by name: single characters are text, "<name>" a named key, "[text]" a paste.
std::vector<Key> KeysOf(const std::vector<std::string>& names) {
  // A bracketed name longer than two characters becomes a paste. "[]" falls through to plain text.
  std::vector<Key> keys;
  for (const std::string& name : names) {
    Key key;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
      key.type = KeyType::kRunes;
      key.text = name.substr(1, name.size() - 2);
      key.paste = true;
    } else if (name == "<left>") {
      key.type = KeyType::kLeft;
    } else if (name == "<right>") {
      key.type = KeyType::kRight;
    } else if (name == "<home>") {
      key.type = KeyType::kHome;
    } else if (name == "<end>") {
      key.type = KeyType::kEnd;
    } else if (name == "<bs>") {
      key.type = KeyType::kBackspace;
    } else if (name == "<del>") {
      key.type = KeyType::kDelete;
    } else if (name == "<alt+bs>") {
      key.type = KeyType::kBackspace;
      key.alt = true;
    } else if (name.starts_with("<ctrl+")) {
      key.type = KeyType::kCtrl;
      // Index 6 is the first character after "<ctrl+"; the closing bracket is ignored.
      key.ctrl = name[6];
    } else {
      key.type = KeyType::kRunes;
      key.text = name;
    }
    keys.push_back(key);
  }
  return keys;
}

struct EditCase {
  std::string initial;
  std::vector<std::string> keys;
  std::string value;
  size_t cursor;
};

// In "one two  ", Alt+Backspace skips the two trailing blanks and then "two", leaving "one " with
// the cursor at 4. A wide character is one position: after Left in "漢字" the cursor is 1, and x
// lands there, leaving the cursor at 2.
TEST(TextInputTest, EditingTable) {
  const EditCase cases[] = {
      {"", {"a", "b", "c"}, "abc", 3},
      {"abc", {"<bs>"}, "ab", 2},
      {"abc", {"<home>", "<del>"}, "bc", 0},
      {"abc", {"<left>", "<left>", "X"}, "aXbc", 2},
      {"abc", {"<ctrl+a>", "<ctrl+e>", "!"}, "abc!", 4},
      {"one two", {"<ctrl+w>"}, "one ", 4},
      {"one two  ", {"<alt+bs>"}, "one ", 4},
      {"hello", {"<left>", "<left>", "<ctrl+k>"}, "hel", 3},
      {"hello", {"<left>", "<left>", "<ctrl+u>"}, "lo", 0},
      {"e\u0301", {"<bs>"}, "", 0},  // a letter goes with its combining mark
      {"ae\u0301b", {"<left>", "<left>", "<del>"}, "ab", 1},
      {"漢字", {"<left>", "x"}, "漢x字", 2},
      {"", {"[line one\nline\ttwo]"}, "line one line two", 17},
      {"ab", {"<left>", "<left>", "<left>", "<bs>", "<del>"}, "b", 0},
      {"abc", {"<right>", "<right>"}, "abc", 3},
  };
  for (const EditCase& c : cases) {
    TextInput input;
    input.Focus();
    input.SetValue(c.initial);
    for (const Key& key : KeysOf(c.keys)) input.HandleKey(key);
    EXPECT_EQ(input.Value(), c.value) << c.initial;
    EXPECT_EQ(input.cursor(), c.cursor) << c.initial;
  }
}

// The input is never focused, so HandleKey returns false and the text is left unchanged.
TEST(TextInputTest, BlurredInputIgnoresKeys) {
  TextInput input;
  input.SetValue("x");
  EXPECT_FALSE(input.HandleKey(KeysOf({"y"})[0]));
  EXPECT_EQ(input.Value(), "x");
}

TEST(TextInputTest, CharLimit) {
  TextInput input;
  input.Focus();
  input.SetCharLimit(3);
  input.HandleKey(KeysOf({"[abcdef]"})[0]);
  EXPECT_EQ(input.Value(), "abc");
}

struct ViewCase {
  std::string value;
  std::vector<std::string> keys;
  int width;
  bool focused;
  std::string placeholder;
  std::string want;
};

// The expected strings show reverse video around the cursor and faint for the placeholder, each
// ended by a reset. With width 4 and the cursor at the end of "abcdefgh", the view is "fgh" plus
// the cursor blank.
TEST(TextInputTest, ViewTable) {
  const std::string rev = "\x1b[7m", reset = "\x1b[0m";
  const ViewCase cases[] = {
      {"abc", {}, 0, true, "", "> abc" + rev + " " + reset},
      {"abc", {"<home>"}, 0, true, "", "> " + rev + "a" + reset + "bc"},
      {"abc", {}, 0, false, "", "> abc"},
      {"", {}, 0, true, "type here", "> " + rev + "t" + reset + "\x1b[2mype here" + reset},
      // Scrolled so the cursor cell stays inside the width.
      {"abcdefgh", {}, 4, true, "", "> fgh" + rev + " " + reset},
      {"abcdefgh", {"<home>"}, 4, true, "", "> " + rev + "a" + reset + "bcd"},
  };
  for (const ViewCase& c : cases) {
    TextInput input;
    input.SetPrompt("> ");
    input.SetPlaceholder(c.placeholder);
    input.SetWidth(c.width);
    // Focus comes before SetValue and the keys so the keys take effect. Blur is applied only
    // afterwards, for the unfocused case.
    input.Focus();
    input.SetValue(c.value);
    for (const Key& key : KeysOf(c.keys)) input.HandleKey(key);
    if (!c.focused) input.Blur();
    EXPECT_EQ(input.View(ColorProfile::kMonochrome), c.want) << c.value;
  }
}

struct CursorCase {
  int count, height;
  std::vector<KeyType> keys;
  int index, offset;
};

// The expected numbers for ten items and height 3: two PageDowns give index 6 and offset 4, which
// keeps 6 on the last visible row (6 − 3 + 1). With no items, Down leaves both at 0.
TEST(ListCursorTest, MovesAndScrolls) {
  using K = KeyType;
  const CursorCase cases[] = {
      {5, 3, {K::kDown, K::kDown, K::kDown}, 3, 1},
      {5, 3, {K::kUp}, 0, 0},
      {5, 3, {K::kEnd}, 4, 2},
      {5, 3, {K::kEnd, K::kHome}, 0, 0},
      {10, 3, {K::kPageDown, K::kPageDown}, 6, 4},
      {10, 3, {K::kEnd, K::kPageUp}, 6, 6},
      {0, 3, {K::kDown}, 0, 0},
  };
  for (const CursorCase& c : cases) {
    ListCursor cursor;
    cursor.SetHeight(c.height);
    cursor.SetCount(c.count);
    for (KeyType type : c.keys) {
      Key key;
      key.type = type;
      cursor.HandleKey(key);
    }
    EXPECT_EQ(cursor.index(), c.index);
    EXPECT_EQ(cursor.offset(), c.offset);
  }
}

// Shrinking from 10 items to 4 pulls the selection back to 3 and the offset to 1, so three rows
// stay visible. The rune key j moves down only when the second argument is left at its default;
// with false it returns false.
TEST(ListCursorTest, ShrinkingListKeepsCursorInside) {
  ListCursor cursor;
  cursor.SetHeight(3);
  cursor.SetCount(10);
  cursor.Select(9);
  cursor.SetCount(4);
  EXPECT_EQ(cursor.index(), 3);
  EXPECT_EQ(cursor.offset(), 1);
  EXPECT_EQ(cursor.visible(), 3);
  Key j;
  j.type = KeyType::kRunes;
  j.text = "j";
  cursor.Select(0);
  EXPECT_FALSE(cursor.HandleKey(j, false));
  EXPECT_TRUE(cursor.HandleKey(j));
  EXPECT_EQ(cursor.index(), 1);
}

}  // namespace
}  // namespace orvo::ui::term
