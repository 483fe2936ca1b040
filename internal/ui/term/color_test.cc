/*
 * Checks the colour code against fixed environments. It covers how one colour's SGR parameters
 * degrade across profiles, how environment variables map to a profile, how the terminal and
 * NO_COLOR gates differ between styled output and views, and the nearest palette lookups. Each
 * case builds a FixedProbe that answers from a map and gives the same terminal answer for every
 * descriptor.
 */
#include "internal/ui/term/color.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "testing/termprobe/fixed_probe.h"

namespace orvo::ui::term {
namespace {

Probe FakeProbe(std::map<std::string, std::string> env, bool terminal) {
  return testing_support::FixedProbe(std::move(env), [terminal](int) { return terminal; });
}

// Hex is evaluated at compile time here, and it takes both upper- and lower-case digits.
static_assert(Color::Hex("#22C55E") == Color::Rgb(0x22, 0xC5, 0x5E));
static_assert(Color::Hex("#a78bfa") == Color::Rgb(0xA7, 0x8B, 0xFA));

struct ParamsCase {
  Color color;
  ColorProfile profile;
  std::string foreground;
};

TEST(ColorTest, ForegroundDegradesWithProfile) {
  const Color amber = Color::Hex("#F59E0B");
  // Amber is (245,158,11). Its cube digits are 5,3,0, giving 16+180+18 = 214, and its nearest
  // basic colour is 3, the yellow (205,205,0), giving 33. #808080 lands on gray 244, whose level
  // 128 matches exactly. Indexed(196) is (255,0,0), which falls to bright red 9 and gives 91.
  const ParamsCase cases[] = {
      {amber, ColorProfile::kTrueColor, "38;2;245;158;11"},
      {amber, ColorProfile::kAnsi256, "38;5;214"},
      {amber, ColorProfile::kAnsi16, "33"},
      {amber, ColorProfile::kMonochrome, ""},
      {amber, ColorProfile::kNone, ""},
      {Color::Hex("#22C55E"), ColorProfile::kAnsi256, "38;5;41"},
      {Color::Hex("#22C55E"), ColorProfile::kAnsi16, "32"},
      {Color::Hex("#3B82F6"), ColorProfile::kAnsi16, "94"},
      {Color::Hex("#808080"), ColorProfile::kAnsi256, "38;5;244"},
      {Color::Basic(2), ColorProfile::kTrueColor, "32"},
      {Color::Basic(9), ColorProfile::kAnsi16, "91"},
      {Color::Indexed(200), ColorProfile::kAnsi256, "38;5;200"},
      {Color::Indexed(196), ColorProfile::kAnsi16, "91"},
  };
  for (const ParamsCase& c : cases) {
    EXPECT_EQ(ForegroundParams(c.color, c.profile), c.foreground)
        << static_cast<int>(c.profile) << " " << int(c.color.r()) << "," << int(c.color.g());
  }
  // The background uses base 40, so the same rules give 44 and 48;2;...
  EXPECT_EQ(BackgroundParams(Color::Basic(4), ColorProfile::kAnsi16), "44");
  EXPECT_EQ(BackgroundParams(amber, ColorProfile::kTrueColor), "48;2;245;158;11");
}

struct EnvCase {
  std::map<std::string, std::string> env;
  ColorProfile want;
};

TEST(ColorTest, ProfileFromEnvironment) {
  // The dumb TERM with FORCE_COLOR=1 shows that forcing raises the profile past kNone; an empty
  // environment gives kNone.
  const EnvCase cases[] = {
      {{{"TERM", "xterm"}}, ColorProfile::kAnsi16},
      {{{"TERM", "xterm-256color"}}, ColorProfile::kAnsi256},
      {{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, ColorProfile::kTrueColor},
      {{{"TERM", "screen"}, {"COLORTERM", "24bit"}}, ColorProfile::kTrueColor},
      {{{"TERM", "xterm-direct"}}, ColorProfile::kTrueColor},
      {{{"TERM", "dumb"}}, ColorProfile::kNone},
      {{}, ColorProfile::kNone},
      {{{"TERM", "xterm"}, {"TERM_PROGRAM", "iTerm.app"}}, ColorProfile::kTrueColor},
      {{{"TERM", "xterm-256color"}, {"FORCE_COLOR", "0"}}, ColorProfile::kNone},
      {{{"TERM", "dumb"}, {"FORCE_COLOR", "1"}}, ColorProfile::kAnsi16},
      {{{"FORCE_COLOR", "3"}}, ColorProfile::kTrueColor},
  };
  for (const EnvCase& c : cases) {
    std::string label;
    for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
    // The terminal answer does not matter here, since ProfileFromEnvironment never asks the probe
    // about a descriptor.
    EXPECT_EQ(ProfileFromEnvironment(FakeProbe(c.env, true)), c.want) << label;
  }
}

struct DetectCase {
  std::map<std::string, std::string> env;
  bool terminal;
  ColorProfile styled;
  ColorProfile view;
};

TEST(ColorTest, DetectHonoursTerminalAndNoColor) {
  const std::map<std::string, std::string> truecolor = {{"TERM", "xterm-256color"},
                                                        {"COLORTERM", "truecolor"}};
  auto with = [&](std::string key, std::string value) {
    auto env = truecolor;
    env[key] = value;
    return env;
  };
  // NO_COLOR turns off styled output but leaves views at kMonochrome; set to an empty value, it
  // changes nothing.
  const DetectCase cases[] = {
      {truecolor, true, ColorProfile::kTrueColor, ColorProfile::kTrueColor},
      {truecolor, false, ColorProfile::kNone, ColorProfile::kNone},
      {with("NO_COLOR", "1"), true, ColorProfile::kNone, ColorProfile::kMonochrome},
      {with("NO_COLOR", ""), true, ColorProfile::kTrueColor, ColorProfile::kTrueColor},
      {{{"TERM", "dumb"}}, true, ColorProfile::kNone, ColorProfile::kMonochrome},
  };
  for (const DetectCase& c : cases) {
    const Probe probe = FakeProbe(c.env, c.terminal);
    EXPECT_EQ(DetectProfile(1, probe), c.styled);
    EXPECT_EQ(DetectViewProfile(2, probe), c.view);
  }
}

TEST(ColorTest, NearestPaletteEntries) {
  // Black gives cube entry 16, not basic 0, because NearestIndexed searches only the cube and the
  // gray ramp for Rgb colours, and the ramp starts at 8.
  EXPECT_EQ(NearestIndexed(Color::Rgb(0, 0, 0)), 16);
  EXPECT_EQ(NearestIndexed(Color::Rgb(255, 255, 255)), 231);
  EXPECT_EQ(NearestIndexed(Color::Rgb(255, 0, 0)), 196);
  EXPECT_EQ(NearestIndexed(Color::Rgb(0x44, 0x44, 0x44)), 238);
  EXPECT_EQ(NearestBasic(Color::Rgb(250, 0, 0)), 9);
  EXPECT_EQ(NearestBasic(Color::Rgb(0, 0, 0)), 0);
  EXPECT_EQ(NearestBasic(Color::Rgb(200, 200, 200)), 7);
}

}  // namespace
}  // namespace orvo::ui::term
