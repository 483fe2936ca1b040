/*
 * Tests the picker model by driving Update by hand. PickerRun and FixedPicker stand in for the
 * event loop, running each command at once and feeding its message back, so each test decides when
 * search answers arrive. The fetch functions record every searched text and answer with entries
 * named after it. This lets tests check how many searches ran, in what order, and which answer the
 * list shows. The New tests check failures raised before any drawing: a missing items source, and
 * descriptors that are not terminals.
 */
#include "internal/picker/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/picker/picker.h"

namespace orvo::picker {
namespace {

using ui::term::Cmd;
using ui::term::Key;
using ui::term::KeyType;
using ui::term::Msg;

// A typed-text key reaches both the input and the list, so letters such as "j" or "G" also count
// as list moves.
Key Rune(const std::string& text) {
  Key key;
  key.type = KeyType::kRunes;
  key.text = text;
  return key;
}
Key Named(KeyType type) {
  Key key;
  key.type = type;
  return key;
}
// Ctrl with 'c' is one of the model's two leaving keys, along with Esc.
Key CtrlC() {
  Key key;
  key.type = KeyType::kCtrl;
  key.ctrl = 'c';
  return key;
}

// The Item fields are value, title, description and data, in that order. The title is left empty
// and the data is "record " plus the value, so tests can tell which record a choice returns.
std::vector<Item<std::string>> Entries(int count, const std::string& stem, bool descriptions) {
  std::vector<Item<std::string>> items;
  for (int i = 0; i < count; ++i) {
    std::string id = stem + std::to_string(i);
    items.push_back({id, "", descriptions ? "about " + id : "", "record " + id});
  }
  return items;
}

// A model whose searches answer `count(text)` entries named after the text; commands are run
// by the test, so it decides when (and in which order) answers arrive.
struct PickerRun {
  std::vector<std::string> searched;
  // Answers ten entries for any text unless a test replaces this count.
  std::function<int(const std::string&)> count = [](const std::string&) { return 10; };
  bool descriptions = false;
  Model<std::string> model{"Pick one",
                           [this](const std::string& text) {
                             searched.push_back(text);
                             // The empty text uses the stem "e", so the first answer is e0, e1 and
                             // so on.
                             return Entries(count(text), text.empty() ? "e" : text, descriptions);
                           },
                           NewList(), NewInput(), ui::term::ColorProfile::kNone};

  // Feeds `msg` and runs what it starts to the end; true when it asked to quit.
  bool Send(const Msg& msg) { return Finish(model.Update(msg)); }
  // Runs commands one after another until one yields nothing or a QuitMsg. Each returned message
  // goes back through Update, so a search started by a key is answered before Send returns.
  bool Finish(Cmd cmd) {
    while (cmd) {
      Msg next = cmd();
      if (std::any_cast<ui::term::QuitMsg>(&next)) return true;
      cmd = model.Update(next);
    }
    return false;
  }
  // Sets the window size first, then runs the initial search for the empty text.
  void Start(int width, int height) {
    Send(ui::term::WindowSizeMsg{width, height});
    Finish(model.Init());
  }
};

// A picker over `items`, whatever is searched, sized 80x24 with its first search done.
struct FixedPicker {
  explicit FixedPicker(std::vector<Item<std::string>> items)
      : model(
            "p", [items](const std::string&) { return items; }, NewList(), NewInput(),
            ui::term::ColorProfile::kNone) {
    // Unlike PickerRun, this runs the initial command once by hand and passes its answer straight
    // to Update.
    model.Update(ui::term::WindowSizeMsg{80, 24});
    model.Update(model.Init()());
  }
  Model<std::string> model;
};

TEST(UpdateListSize, Table) {
  struct Case {
    int width, height;
    int list_height;
  } cases[] = {{80, 24, 20}, {80, 4, 1}, {80, 3, 1}, {40, 5, 1}};
  // An 80x24 window leaves the list 20 lines, and heights of 3, 4 and 5 still leave it 1. The
  // width always passes through unchanged.
  for (const Case& c : cases) {
    List list;
    ui::term::TextInput input = NewInput();
    UpdateListSize(list, input, c.width, c.height);
    EXPECT_EQ(list.height(), c.list_height) << c.height;
    EXPECT_EQ(list.width(), c.width);
  }
}

TEST(Model, InitSearchesTheEmptyText) {
  PickerRun run;
  run.Start(80, 24);
  EXPECT_EQ(run.searched, std::vector<std::string>{""});
  EXPECT_EQ(run.model.list().entries().size(), 10u);
  EXPECT_EQ(run.model.list().Index(), 0);
}

TEST(Model, PagingTable) {
  // Height 8 leaves the list 4 lines: 3 one-line entries and the page indicator.
  struct Case {
    std::vector<Key> keys;
    int index, page;
  } cases[] = {
      {{}, 0, 0},
      {{Named(KeyType::kDown), Named(KeyType::kDown), Named(KeyType::kDown)}, 3, 1},
      {{Named(KeyType::kPageDown)}, 3, 1},
      {{Named(KeyType::kPageDown), Named(KeyType::kPageUp)}, 0, 0},
      {{Named(KeyType::kEnd)}, 9, 3},
      {{Named(KeyType::kEnd), Named(KeyType::kPageDown)}, 9, 3},
      {{Named(KeyType::kEnd), Named(KeyType::kHome)}, 0, 0},
      {{Named(KeyType::kUp)}, 0, 0},
      {{Named(KeyType::kDown), Named(KeyType::kRight), Named(KeyType::kRight)}, 7, 2},
  };
  // With 10 entries at 3 per page there are 4 pages. End reaches index 9 on page 3, where PageDown
  // does nothing. Down followed by two Rights moves the cursor 1, 4, 7.
  for (const Case& c : cases) {
    PickerRun run;
    run.Start(80, 8);
    for (const Key& key : c.keys) run.Send(key);
    EXPECT_EQ(run.model.list().PerPage(), 3);
    EXPECT_EQ(run.model.list().TotalPages(), 4);
    EXPECT_EQ(run.model.list().Index(), c.index);
    EXPECT_EQ(run.model.list().Page(), c.page);
  }
}

TEST(Model, PerPageFollowsDescriptions) {
  struct Case {
    int height;
    bool descriptions;
    int per_page;
  } cases[] = {{24, false, 19}, {24, true, 6}, {8, true, 1}, {4, true, 1}, {10, true, 2}};
  // Height 24 leaves 20 list lines. One-line entries fit 19 beside the indicator, and two-line
  // entries fit (19 + 1) / 3 = 6. Small heights still give one entry per page.
  for (const Case& c : cases) {
    PickerRun run;
    run.descriptions = c.descriptions;
    run.Start(80, c.height);
    EXPECT_EQ(run.model.list().PerPage(), c.per_page) << c.height << " " << c.descriptions;
    EXPECT_EQ(run.model.list().delegate().height, c.descriptions ? 2 : 1);
    EXPECT_EQ(run.model.list().delegate().spacing, c.descriptions ? 1 : 0);
  }
}

// Descriptions are switched on for the whole list when any item has one, so "a" gets an empty
// second line.
TEST(Model, OneDescriptionGivesEveryEntryTwoLines) {
  FixedPicker picker({{"a", "", "", "A"}, {"b", "", "has one", "B"}});
  auto& model = picker.model;
  EXPECT_TRUE(model.list().delegate().show_description);
  EXPECT_EQ(model.View(), "p\n\n›  \n\n│ a\n│ \n\n  b\n  has one");
}

TEST(Model, CursorStaysOnAnEntryWhenResultsShrink) {
  PickerRun run;
  run.count = [](const std::string& text) { return text.empty() ? 10 : 3; };
  run.Start(80, 8);
  run.Send(Rune("G"));  // moves to the last of ten, and searches "G"
  EXPECT_EQ(run.model.prev_filter(), "G");
  ASSERT_EQ(run.model.list().entries().size(), 3u);
  // The key first moved the cursor to index 9, then the three-entry answer clamped it to 2, the
  // last entry.
  EXPECT_EQ(run.model.list().Index(), 2);
  EXPECT_TRUE(run.Send(Named(KeyType::kEnter)));
  // Enter picks item 2 of the "G" answer, whose data is "record G2".
  EXPECT_EQ(run.model.selected_item().data, "record G2");
}

TEST(Model, OlderAnswersNeverReplaceNewerOnes) {
  for (bool newer_first : {true, false}) {
    PickerRun run;
    run.Start(80, 24);
    // The second key extends the text to "ab", so two searches are pending with increasing
    // sequence numbers.
    Cmd older = run.model.Update(Rune("a"));
    Cmd newer = run.model.Update(Rune("b"));
    ASSERT_TRUE(older && newer);
    Msg older_answer = older();
    Msg newer_answer = newer();
    if (newer_first) {
      run.model.Update(newer_answer);
      run.model.Update(older_answer);
    } else {
      run.model.Update(older_answer);
      run.model.Update(newer_answer);
    }
    ASSERT_FALSE(run.model.items().empty());
    // In both orders the items come from the "ab" search, because an answer whose sequence is not
    // above the last applied one is dropped.
    EXPECT_EQ(run.model.items()[0].value, "ab0") << newer_first;
  }
}

TEST(Model, LeavingKeysAbortAndNeverReachTheText) {
  for (Key key : {Named(KeyType::kEsc), CtrlC()}) {
    PickerRun run;
    run.Start(80, 24);
    // The leaving key returns Quit before the input sees it, so the text never changes and no
    // second search starts.
    EXPECT_TRUE(run.Send(key));
    EXPECT_TRUE(run.model.aborted());
    EXPECT_EQ(run.model.prev_filter(), "");
    EXPECT_EQ(run.searched.size(), 1u);
  }
}

TEST(Model, EnterOnAnEmptyListChoosesNothing) {
  PickerRun run;
  run.count = [](const std::string&) { return 0; };
  run.Start(80, 24);
  // With no entries, Index is -1, so Enter quits with the default item and aborted stays false.
  EXPECT_TRUE(run.Send(Named(KeyType::kEnter)));
  EXPECT_FALSE(run.model.aborted());
  EXPECT_EQ(run.model.selected_item().value, "");
}

TEST(Model, TypedLettersAlsoMoveTheList) {
  PickerRun run;
  run.count = [](const std::string&) { return 10; };
  run.Start(80, 24);
  // The same key reaches the input, which searches "j", and the list, where "j" is a down move.
  run.Send(Rune("j"));
  EXPECT_EQ(run.model.prev_filter(), "j");
  EXPECT_EQ(run.model.list().Index(), 1);
}

TEST(Model, SearchesOnlyWhenTheTextChanges) {
  PickerRun run;
  run.Start(80, 24);
  run.Send(Rune("x"));
  run.Send(Named(KeyType::kBackspace));
  run.Send(Named(KeyType::kLeft));
  run.Send(Named(KeyType::kDown));
  // Backspace brings back the empty text, which differs from "x" and so searches again. Left and
  // Down leave the text unchanged and start no search.
  EXPECT_EQ(run.searched, (std::vector<std::string>{"", "x", ""}));
}

TEST(Model, ViewShowsPromptInputAndList) {
  PickerRun run;
  run.count = [](const std::string&) { return 2; };
  run.Start(30, 10);
  EXPECT_EQ(run.model.View(), "Pick one\n\n›  \n\n│ e0\n  e1");
  run.Send(Rune("z"));
  EXPECT_EQ(run.model.View(), "Pick one\n\n› z \n\n│ z0\n  z1");
}

TEST(Model, TheListShowsThePlatformsControlCharactersEscaped) {
  FixedPicker picker({{"i-1", "shop\x1b]0;owned\x07", "two\nlines", "x"}});
  auto& model = picker.model;
  // Control characters in the title and description are shown escaped, and the description's line
  // end shows as \n.
  EXPECT_EQ(model.View(), "p\n\n›  \n\n│ shop\\x1b]0;owned\\a\n│ two\\nlines");
  model.Update(Named(KeyType::kEnter));
  // The chosen item keeps the raw title; escaping applies only to what the list displays.
  EXPECT_EQ(model.selected_item().title, "shop\x1b]0;owned\x07") << "the choice is as given";
}

TEST(Model, AnEntryWithoutValueIsNoChoice) {
  FixedPicker picker({{"", "untitled", "", "x"}});
  auto& model = picker.model;
  // Enter selects the only entry even though its value is empty.
  model.Update(Named(KeyType::kEnter));
  EXPECT_EQ(model.selected_item().value, "");
  EXPECT_EQ(model.selected_item().title, "untitled");  // New turns this into AbortedByUser
}

TEST(New, FailsWithoutItemsSource) {
  EXPECT_THROW(
      {
        try {
          // The error is rethrown after its message is checked, so EXPECT_THROW still sees an
          // Error.
          New<std::string>("p", nullptr);
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), "missing items source");
          throw;
        }
      },
      Error);
}

TEST(New, FailsAtOnceOffATerminal) {
  int fds[2];
  // The ends of a pipe are not terminals, so New must fail before drawing anything.
  ASSERT_EQ(pipe(fds), 0);
  try {
    New<std::string>("p", [](const std::string&) { return Entries(1, "e", false); },
                     {.input_fd = fds[0], .output_fd = fds[1]});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    // The terminal program's own text, unchanged: it says what to give instead.
    EXPECT_EQ(std::string(error.what()), "descriptor " + std::to_string(fds[0]) +
                                             " is not a terminal (give the value by its flag; "
                                             "see --help)");
  }
  // Both descriptors are closed after the try, whichever way New ended.
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace orvo::picker
