/*
 * Turns a Color into SGR parameters for a ColorProfile, and works out that profile from the
 * terminal and the environment. Params serves both foreground and background, which differ only in
 * the base: 30 or 40, with base+8 as the extended selector. Under weaker profiles it degrades Rgb
 * or indexed colours through NearestIndexed or NearestBasic. Those compare candidates by a
 * weighted squared distance over the RGB values that ToRgb gives. DetectProfile and
 * DetectViewProfile ask the Probe whether the descriptor is a terminal and check NO_COLOR before
 * deferring to ProfileFromEnvironment.
 */
#include "internal/ui/term/color.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "internal/ascii.h"

namespace orvo::ui::term {
namespace {

struct Rgb {
  int r, g, b;
};

// The usual xterm values of the 16 basic colours.
constexpr std::array<Rgb, 16> kBasicRgb = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// Channel levels of the 6x6x6 cube, entries 16-231, where entry 16 + 36r + 6g + b uses levels r, g
// and b.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // Weighted by how strongly the eye tells the channels apart.
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// Expects 0-255. Entries 232-255 are a gray ramp starting at 8 in steps of 10, so 244 gives 128.
// The cube splits index-16 into base-6 digits, so 214 gives cube 198, digits 5,3,0 and
// (255,175,0).
Rgb IndexedRgb(int index) {
  if (index < 16) return kBasicRgb[index];
  if (index >= 232) {
    const int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  const int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]};
}

Rgb ToRgb(Color color) {
  switch (color.kind()) {
    case Color::Kind::kBasic:
      // Masking keeps a basic index inside the 16-entry table.
      return kBasicRgb[color.index() & 15];
    case Color::Kind::kIndexed:
      return IndexedRgb(color.index());
    case Color::Kind::kRgb:
      break;
  }
  return {color.r(), color.g(), color.b()};
}

// Returns the position 0-5, not the level; ties keep the lower position, so 115 maps to 1 (95).
int NearestCubeLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// "base+index" for the basic colours: 30-37 and 90-97 for the foreground, 40-47 and 100-107 for
// the background.
std::string BasicParams(int index, int normal_base) {
  // Index 9 with base 30 gives 91; index 4 with base 40 gives 44.
  return std::to_string(index < 8 ? normal_base + index : normal_base + 60 + index - 8);
}

std::string Params(Color color, ColorProfile profile, int normal_base) {
  const std::string extended = std::to_string(normal_base + 8);
  switch (profile) {
    case ColorProfile::kNone:
    case ColorProfile::kMonochrome:
      return "";
    case ColorProfile::kAnsi16:
      if (color.kind() == Color::Kind::kBasic) return BasicParams(color.index(), normal_base);
      return BasicParams(NearestBasic(color), normal_base);
    case ColorProfile::kAnsi256:
      if (color.kind() == Color::Kind::kBasic) return BasicParams(color.index(), normal_base);
      if (color.kind() == Color::Kind::kIndexed) {
        return extended + ";5;" + std::to_string(color.index());
      }
      return extended + ";5;" + std::to_string(NearestIndexed(color));
    case ColorProfile::kTrueColor:
      break;
  }
  // True colour sends basic and indexed colours as they are; only Rgb colours use the 2;r;g;b
  // form.
  if (color.kind() == Color::Kind::kBasic) return BasicParams(color.index(), normal_base);
  if (color.kind() == Color::Kind::kIndexed) {
    return extended + ";5;" + std::to_string(color.index());
  }
  return extended + ";2;" + std::to_string(color.r()) + ";" + std::to_string(color.g()) + ";" +
         std::to_string(color.b());
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

std::string ForegroundParams(Color color, ColorProfile profile) {
  return Params(color, profile, 30);
}

std::string BackgroundParams(Color color, ColorProfile profile) {
  return Params(color, profile, 40);
}

// Picks the closer of the nearest cube cell and the nearest gray step, and the gray wins only when
// strictly closer. For 0x444444 the cube cell is 59 at (95,95,95), while the average 68 gives gray
// 238 at exactly 68, so the result is 238.
int NearestIndexed(Color color) {
  if (color.kind() == Color::Kind::kIndexed) return color.index();
  if (color.kind() == Color::Kind::kBasic) return color.index() & 15;
  const Rgb rgb = ToRgb(color);
  const int cube =
      16 + 36 * NearestCubeLevel(rgb.r) + 6 * NearestCubeLevel(rgb.g) + NearestCubeLevel(rgb.b);
  const int average = (rgb.r + rgb.g + rgb.b) / 3;
  // The clamp keeps the step within 232-255 for averages near 0 or 255.
  const int gray = 232 + std::clamp((average - 3) / 10, 0, 23);
  return Distance(IndexedRgb(gray), rgb) < Distance(IndexedRgb(cube), rgb) ? gray : cube;
}

// Linear search over the 16 entries; ties keep the lower index.
int NearestBasic(Color color) {
  if (color.kind() == Color::Kind::kBasic) return color.index() & 15;
  const Rgb rgb = ToRgb(color);
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (Distance(kBasicRgb[i], rgb) < Distance(kBasicRgb[best], rgb)) best = i;
  }
  return best;
}

ColorProfile ProfileFromEnvironment(const Probe& probe) {
  auto env = [&](const char* name) { return AsciiLower(probe.getenv(name).value_or("")); };
  const std::string force = env("FORCE_COLOR");
  if (force == "0" || force == "false") return ColorProfile::kNone;
  const std::string colorterm = env("COLORTERM");
  const std::string term = env("TERM");
  const std::string program = env("TERM_PROGRAM");
  // Later checks override earlier ones, so a true-colour hint still wins over an empty or dumb
  // TERM.
  ColorProfile profile = ColorProfile::kAnsi16;
  if (term.empty() || term == "dumb") profile = ColorProfile::kNone;
  if (Contains(term, "256color") || program == "apple_terminal") profile = ColorProfile::kAnsi256;
  if (colorterm == "truecolor" || colorterm == "24bit" || Contains(term, "direct") ||
      Contains(term, "truecolor") || Contains(term, "24bit") || program == "iterm.app" ||
      program == "wezterm" || program == "vscode") {
    profile = ColorProfile::kTrueColor;
  }
  // FORCE_COLOR asks for at least some colour, 2 for 256 colours, 3 for 24-bit.
  ColorProfile forced = ColorProfile::kNone;
  if (force == "3") {
    forced = ColorProfile::kTrueColor;
  } else if (force == "2") {
    forced = ColorProfile::kAnsi256;
  } else if (!force.empty()) {
    forced = ColorProfile::kAnsi16;
  }
  // The enum runs from kNone to kTrueColor, so max lets FORCE_COLOR raise the profile but never
  // lower it. Only 0 or false, which are checked first, turn colour off.
  return std::max(profile, forced);
}

ColorProfile DetectProfile(int fd, const Probe& probe) {
  // NO_COLOR that is set but empty counts as unset.
  if (!probe.is_terminal(fd) || probe.getenv("NO_COLOR").value_or("") != "") {
    return ColorProfile::kNone;
  }
  return ProfileFromEnvironment(probe);
}

ColorProfile DetectViewProfile(int fd, const Probe& probe) {
  if (!probe.is_terminal(fd)) return ColorProfile::kNone;
  if (probe.getenv("NO_COLOR").value_or("") != "") return ColorProfile::kMonochrome;
  // An empty or dumb TERM still keeps attributes here.
  return std::max(ProfileFromEnvironment(probe), ColorProfile::kMonochrome);
}

}  // namespace orvo::ui::term
