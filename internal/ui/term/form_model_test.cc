/*
 * Drives FormModel through a FormDriver without a terminal and checks the frames it renders. The
 * tests cover which field carries the focus bar, the help line on the first and on the last field,
 * where a refusal is drawn, how choices without focus still show their answer, and how a group
 * taller than the terminal is cut to the terminal's height. Each test builds fresh fields behind
 * shared pointers, so it can read their values after the typed keys have changed them.
 */
#include "internal/ui/term/form_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "internal/ui/term/input_field.h"
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/option_list.h"
#include "internal/ui/term/select_field.h"
#include "internal/ui/term/validators.h"
#include "testing/formdriver/form_driver.h"

namespace orvo::ui::term {
namespace {

using Driver = testing_support::FormDriver;
using testing_support::ExpectFrame;
using testing_support::LineStarting;

TEST(FormModelTest, GroupFrame) {
  auto web = std::make_shared<InputField>("Web", "Desired count", "", "2");
  auto worker = std::make_shared<InputField>("Worker", "Desired count", "", "1");
  const std::vector<Group> groups = {Group{"Scaling Version", "", {web, worker}}};
  Driver driver(groups);
  EXPECT_EQ(driver.model().View(),
            "Scaling Version\n"
            "\n"
            "┃ Web\n"
            "┃ Desired count\n"
            "┃ > 2\n"
            "\n"
            "  Worker\n"
            "  Desired count\n"
            "  > 1\n"
            "\n"
            "enter next • ctrl+c abort");
  // Web starts empty with the placeholder "2", so typing "5" and Enter gives the answer "5" and
  // moves the focus to Worker. The help line now offers going back, and it says submit because
  // Worker is the last field.
  driver.Type("5\r");
  EXPECT_EQ(driver.model().View(),
            "Scaling Version\n"
            "\n"
            "  Web\n"
            "  Desired count\n"
            "  > 5\n"
            "\n"
            "┃ Worker\n"
            "┃ Desired count\n"
            "┃ > 1\n"
            "\n"
            "enter submit • shift+tab back • ctrl+c abort");
  driver.Type("\r");
  // Enter on the last field ends the form, and the driver reports the quit.
  EXPECT_TRUE(driver.quit());
  // Placeholders are no answers.
  EXPECT_EQ(driver.model().View(), "Web 5\nWorker ");
  EXPECT_EQ(web->value(), "5");
  EXPECT_EQ(worker->value(), "");
}

// The toolkit's own page of four fields: a checked text, a single and a multiple choice, and a
// text with a description.
struct OrderForm {
  // All four fields go into one untitled group, so every test here works within a single screen.
  OrderForm(const std::string& name_value, const std::string& size_value,
            const std::vector<std::string>& extras_value) {
    name = std::make_shared<InputField>("Name", "Who orders.", name_value);
    // MinLength(3) refuses "ab" and accepts "ann", which the tests below rely on.
    name->SetValidate(MinLength(3));
    size = std::make_shared<SelectField>("Size", OptionsOf({"S", "M", "L"}), size_value);
    extras = std::make_shared<MultiSelectField>(
        "Extras", std::vector<Option>{{"Gift wrap", "wrap"}, {"Card", "card"}}, extras_value,
        "Pick any.");
    note = std::make_shared<InputField>("Note", "Anything else.", "");
    groups = {Group{"", "", {name, size, extras, note}}};
  }

  std::shared_ptr<InputField> name;
  std::shared_ptr<SelectField> size;
  std::shared_ptr<MultiSelectField> extras;
  std::shared_ptr<InputField> note;
  std::vector<Group> groups;
};

TEST(FormModelTest, RefusalShowsRightUnderTheField) {
  // With "ab" as the name, the first Enter is refused. The reason must sit on the line right after
  // the input, still inside the focus bar, with one blank line before the next field, Size, which
  // has no bar.
  OrderForm form("ab", "S", {"wrap"});
  Driver driver(form.groups);
  driver.Type("\r");
  const std::vector<std::string> lines = driver.Lines();
  const int input = LineStarting(lines, "┃ > ab");
  ASSERT_GE(input, 0) << driver.model().View();
  EXPECT_EQ(lines[input + 1], "┃ × input must be at least 3 characters long");
  EXPECT_EQ(lines[input + 2], "");
  EXPECT_EQ(lines[input + 3], "  Size");
}

// Among the fields of a group, a single choice without focus still shows its answer; a multiple
// choice shows its ticks, and no cursor.
TEST(FormModelTest, ChoicesWithoutFocusShowTheirAnswer) {
  OrderForm form("ann", "M", {"card"});
  Driver driver(form.groups);
  // Three Enters submit Name, Size and Extras and leave the focus on Note, so Size and Extras are
  // drawn without focus.
  driver.Type("\r\r\r");
  const std::vector<std::string> lines = driver.Lines();
  const int size = LineStarting(lines, "  Size");
  ASSERT_GE(size, 0) << driver.model().View();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + size + 1, lines.begin() + size + 4),
            (std::vector<std::string>{"    S", "  > M", "    L"}));
  const int extras = LineStarting(lines, "  Extras");
  ASSERT_GE(extras, 0);
  // The slice starts two lines below the Extras title, past the line between the title and the
  // options.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + extras + 2, lines.begin() + extras + 4),
            (std::vector<std::string>{"    [ ] Gift wrap", "    [x] Card"}));
  EXPECT_GE(LineStarting(lines, "┃ Note"), 0) << driver.model().View();
}

// A page taller than the terminal: the window follows the focus and the help line stays.
TEST(FormModelTest, TallGroupScrollsToTheFocus) {
  struct Case {
    std::string name;
    std::string keys;
    Size size;
    std::vector<std::string> shows;
    std::vector<std::string> hides;
  };
  // Each case starts from the valid name "ann". In the refusal case, "\x7f" is Backspace, which
  // leaves "an", so Enter is refused, and even on a terminal six lines tall the refusal must still
  // show together with its field.
  const Case cases[] = {
      {"first field at the top", "", {80, 10}, {"┃ Name", "┃ > ann"}, {"Note"}},
      {"last field at the bottom", "\r\r\r", {80, 10}, {"┃ Note", "┃ Anything else."}, {"Name"}},
      {"a refusal stays in the window",
       "\x7f\r",
       {80, 6},
       {"┃ Name", "┃ × input must be at least 3 characters long"},
       {"Note"}},
      {"a tall terminal shows everything", "", {80, 60}, {"Name", "Note"}, {}},
  };
  for (const Case& c : cases) {
    OrderForm form("ann", "S", {});
    Driver driver(form.groups, c.size);
    driver.Type(c.keys);
    const std::vector<std::string> lines = driver.Lines();
    // The frame never grows past the terminal's height, and its last line is the help line in
    // every case.
    EXPECT_LE(lines.size(), static_cast<size_t>(c.size.height)) << c.name;
    EXPECT_TRUE(lines.back().ends_with("ctrl+c abort")) << c.name << "\n" << driver.model().View();
    ExpectFrame(driver, c.shows, c.hides, c.name);
  }
}

}  // namespace
}  // namespace orvo::ui::term
