/*
 * Formats times in UTC after a layout in which parts of one reference moment (2006, Jan, 2, 15,
 * 04, 05, MST, offsets, fractions) stand for the matching parts of the time, and all other bytes
 * are copied. Next reads one token from the layout, ToCivil splits seconds and nanoseconds into
 * calendar fields with std::chrono's civil calendar, and Format walks the tokens, appending each
 * field with its padding. The zone is printed as UTC and offsets as zero. A Timestamp outside
 * protobuf's range gives an explanatory text instead.
 */
#include "internal/output/time_layout.h"

#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvo::output {
namespace {

// Each element other than kLiteral prints one calendar field; kLiteral copies layout bytes.
enum class Element {
  kLiteral,
  kLongMonth,     // January
  kMonth,         // Jan
  kNumMonth,      // 1
  kZeroMonth,     // 01
  kLongWeekDay,   // Monday
  kWeekDay,       // Mon
  kDay,           // 2
  kUnderDay,      // _2
  kZeroDay,       // 02
  kUnderYearDay,  // __2
  kZeroYearDay,   // 002
  kHour,          // 15
  kHour12,        // 3
  kZeroHour12,    // 03
  kMinute,        // 4
  kZeroMinute,    // 04
  kSecond,        // 5
  kZeroSecond,    // 05
  kLongYear,      // 2006
  kYear,          // 06
  kUpperPm,       // PM
  kLowerPm,       // pm
  kZoneName,      // MST
  kOffset,        // -0700 and its kin; `zulu` when written with Z
  kFraction,      // .000 or .999, `digits` long
};

// One element of a layout: what it is, how many bytes of the layout it takes, and for offsets
// and fractions the details of their form.
struct Token {
  Element element = Element::kLiteral;
  // A literal covers one byte, so unknown text is copied byte by byte.
  size_t length = 1;
  bool zulu = false;        // offsets: "Z" for UTC
  // This views an entry of kOffsetForms, whose static storage keeps the view valid.
  std::string_view offset;  // offsets: the form, as "0700" or "07:00"
  char separator = '.';     // fractions
  // The length of the run of '0' or '9' after the separator, which may exceed the nine places a
  // time holds.
  int digits = 0;           // fractions
  bool trim = false;        // fractions: trailing zeros dropped
};

// substr stops at the end of `text`, so a prefix that reaches past it never matches; `at` equal to
// the size gives an empty view.
bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

bool LowerCaseAt(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= 'a' && text[at] <= 'z';
}

bool DigitAt(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// The offset forms, longest first so that a shorter one never takes the start of a longer.
constexpr std::array<std::string_view, 5> kOffsetForms{"070000", "07:00:00", "0700", "07:00", "07"};

// The element that starts at `at`, or a one-byte literal.
Token Next(std::string_view layout, size_t at) {
  auto element = [](Element e, size_t length) {
    Token token;
    token.element = e;
    token.length = length;
    return token;
  };
  // Each case tries its longest candidate first; any byte that no case claims falls through to a
  // one-byte literal.
  switch (layout[at]) {
    case 'J':
      if (StartsWith(layout, at, "January")) return element(Element::kLongMonth, 7);
      // "Jan" only when no lower-case letter follows, so that words such as "Jane" stay text.
      if (StartsWith(layout, at, "Jan") && !LowerCaseAt(layout, at + 3)) {
        return element(Element::kMonth, 3);
      }
      break;
    case 'M':
      if (StartsWith(layout, at, "Monday")) return element(Element::kLongWeekDay, 6);
      if (StartsWith(layout, at, "Mon") && !LowerCaseAt(layout, at + 3)) {
        return element(Element::kWeekDay, 3);
      }
      if (StartsWith(layout, at, "MST")) return element(Element::kZoneName, 3);
      break;
    case '0':
      // A '0' before a digit from 1 to 6 indexes kZeroPadded by that digit: "01" is the padded
      // month and "06" the two-digit year.
      if (at + 1 < layout.size() && layout[at + 1] >= '1' && layout[at + 1] <= '6') {
        constexpr std::array<Element, 6> kZeroPadded{Element::kZeroMonth,  Element::kZeroDay,
                                                     Element::kZeroHour12, Element::kZeroMinute,
                                                     Element::kZeroSecond, Element::kYear};
        return element(kZeroPadded[layout[at + 1] - '1'], 2);
      }
      // This is reached only when the second byte is not 1 to 6, as in "002"; a '0' that matches
      // nothing is literal.
      if (StartsWith(layout, at, "002")) return element(Element::kZeroYearDay, 3);
      break;
    case '1':
      if (StartsWith(layout, at, "15")) return element(Element::kHour, 2);
      // A '1' that does not start "15" is the month number, and '2' to '5' likewise always start
      // an element, so the digits 1 to 5 never appear as literal text.
      return element(Element::kNumMonth, 1);
    case '2':
      if (StartsWith(layout, at, "2006")) return element(Element::kLongYear, 4);
      return element(Element::kDay, 1);
    case '_':
      // "_2006" is a literal underscore before the year.
      if (StartsWith(layout, at, "_2") && !StartsWith(layout, at, "_2006")) {
        return element(Element::kUnderDay, 2);
      }
      // "__2" cannot match the "_2" test above, whose second byte must be '2'.
      if (StartsWith(layout, at, "__2")) return element(Element::kUnderYearDay, 3);
      break;
    case '3':
      return element(Element::kHour12, 1);
    case '4':
      return element(Element::kMinute, 1);
    case '5':
      return element(Element::kSecond, 1);
    case 'P':
      if (StartsWith(layout, at, "PM")) return element(Element::kUpperPm, 2);
      break;
    case 'p':
      if (StartsWith(layout, at, "pm")) return element(Element::kLowerPm, 2);
      break;
    case '-':
    case 'Z':
      // The sign or Z must be followed by a form: "-07:00" gives length 6, and "Z0700" gives
      // length 5 with zulu set. A lone '-' or 'Z' stays literal.
      for (std::string_view form : kOffsetForms) {
        if (StartsWith(layout, at + 1, form)) {
          Token token = element(Element::kOffset, 1 + form.size());
          token.zulu = layout[at] == 'Z';
          token.offset = form;
          return token;
        }
      }
      break;
    case '.':
    case ',':
      // A fraction needs a run of one repeated digit, '0' or '9': ".000" gives three digits and
      // length 4, and ",999" a trimmed fraction with ',' as its separator.
      if (at + 1 < layout.size() && (layout[at + 1] == '0' || layout[at + 1] == '9')) {
        const char digit = layout[at + 1];
        size_t end = at + 1;
        while (end < layout.size() && layout[end] == digit) ++end;
        // A run followed by a further digit is a number, not a fraction.
        if (!DigitAt(layout, end)) {
          Token token = element(Element::kFraction, end - at);
          token.separator = layout[at];
          token.digits = static_cast<int>(end - at - 1);
          token.trim = digit == '9';
          return token;
        }
      }
      break;
    default:
      break;
  }
  return element(Element::kLiteral, 1);
}

// A moment split into its calendar parts, in UTC.
struct Civil {
  int year;
  int month;     // 1-12
  int day;       // 1-31
  int year_day;  // 1-366
  // This comes from c_encoding, so kWeekDays is indexed from Sunday.
  int weekday;   // 0 Sunday - 6 Saturday
  int hour;
  int minute;
  int second;
  int nanos;
};

// Division and remainder rounded towards minus infinity, for times before 1970.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Without the product FloorDiv(a, b) * b, which leaves the range for `a` near its minimum.
int64_t FloorMod(int64_t a, int64_t b) {
  // With b = 86400 and a = -1, rest is -1, whose sign differs from b, giving 86399. FloorDiv(-1,
  // 86400) is -1, so one second before 1970 reads as 23:59:59 of the day before.
  const int64_t rest = a % b;
  return rest != 0 && ((rest < 0) != (b < 0)) ? rest + b : rest;
}

// `seconds` and `nanos` in range: 0001-01-01 to 9999-12-31 for a Timestamp, or any time point's
// nanoseconds since 1970 (1677 to 2262) with no seconds, so that nothing below overflows.
Civil ToCivil(int64_t seconds, int64_t nanos) {
  using namespace std::chrono;
  // Moves the whole seconds of `nanos` into `seconds`. For a time point 1.5 s before 1970 (nanos
  // -1'500'000'000, seconds 0), seconds becomes -2 and nanos below becomes 500'000'000.
  seconds += FloorDiv(nanos, 1'000'000'000);
  const sys_days date{days{FloorDiv(seconds, 86400)}};
  const year_month_day ymd{date};
  // This is always in 0 to 86399, since b is positive, so hour, minute and second stay in range.
  const int64_t of_day = FloorMod(seconds, 86400);

  Civil civil{};
  civil.year = static_cast<int>(ymd.year());
  civil.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  civil.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  // The days since 1 January of the same year plus one, so 1 January is 1 and 31 December of a
  // leap year is 366.
  civil.year_day = static_cast<int>((date - sys_days{ymd.year() / January / 1}).count()) + 1;
  civil.weekday = static_cast<int>(weekday{date}.c_encoding());
  civil.hour = static_cast<int>(of_day / 3600);
  civil.minute = static_cast<int>(of_day / 60 % 60);
  civil.second = static_cast<int>(of_day % 60);
  // Reduced again, so a negative `nanos`, or one holding the whole time, leaves only 0 to
  // 999'999'999.
  civil.nanos = static_cast<int>(FloorMod(nanos, 1'000'000'000));
  return civil;
}

constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};

// `value` in decimal, padded with `fill` to `width` places.
void AppendNumber(std::string& out, int64_t value, int width, char fill = '0') {
  // The sign goes before the padding, and the width counts digits only: -5 at width 2 gives "-05".
  if (value < 0) {
    out += '-';
    value = -value;
  }
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), fill);
  out += digits;
}

void AppendFraction(std::string& out, const Token& token, int nanos) {
  std::string digits;
  // All nine places are written first and then cut. For example, 1'500'000 ns reads "001500000",
  // and ".000" keeps "001"; a run longer than nine is cut at nine.
  AppendNumber(digits, nanos, 9);
  digits.resize(std::min(token.digits, 9));
  // ".999999" keeps "001500" and trims it to "0015", while zero nanoseconds under ".999" print
  // nothing.
  if (token.trim) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Nothing to show, not even the separator.
    if (digits.empty()) return;
  }
  out += token.separator;
  out += digits;
}

// The offset of UTC in the token's form.
void AppendOffset(std::string& out, const Token& token) {
  // A Z form prints only "Z"; any other form prints '+' and zeros, keeping its colons, so "07:00"
  // becomes "+00:00".
  if (token.zulu) {
    out += 'Z';
    return;
  }
  out += '+';
  for (char c : token.offset) out += c == ':' ? ':' : '0';
}

std::string Format(const Civil& t, std::string_view layout) {
  std::string out;
  for (size_t at = 0; at < layout.size();) {
    const Token token = Next(layout, at);
    // Midnight and noon show as 12, so hour 0 gives 12 and hour 13 gives 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (token.element) {
      case Element::kLiteral:
        out += layout.substr(at, token.length);
        break;
      case Element::kLongMonth:
        out += kMonths[t.month - 1];
        break;
      case Element::kMonth:
        out += kMonths[t.month - 1].substr(0, 3);
        break;
      case Element::kNumMonth:
        AppendNumber(out, t.month, 1);
        break;
      case Element::kZeroMonth:
        AppendNumber(out, t.month, 2);
        break;
      case Element::kLongWeekDay:
        out += kWeekDays[t.weekday];
        break;
      case Element::kWeekDay:
        out += kWeekDays[t.weekday].substr(0, 3);
        break;
      case Element::kDay:
        AppendNumber(out, t.day, 1);
        break;
      case Element::kUnderDay:
        AppendNumber(out, t.day, 2, ' ');
        break;
      case Element::kZeroDay:
        AppendNumber(out, t.day, 2);
        break;
      case Element::kUnderYearDay:
        AppendNumber(out, t.year_day, 3, ' ');
        break;
      case Element::kZeroYearDay:
        AppendNumber(out, t.year_day, 3);
        break;
      case Element::kHour:
        AppendNumber(out, t.hour, 2);
        break;
      case Element::kHour12:
        AppendNumber(out, hour12, 1);
        break;
      case Element::kZeroHour12:
        AppendNumber(out, hour12, 2);
        break;
      case Element::kMinute:
        AppendNumber(out, t.minute, 1);
        break;
      case Element::kZeroMinute:
        AppendNumber(out, t.minute, 2);
        break;
      case Element::kSecond:
        AppendNumber(out, t.second, 1);
        break;
      case Element::kZeroSecond:
        AppendNumber(out, t.second, 2);
        break;
      case Element::kLongYear:
        AppendNumber(out, t.year, 4);
        break;
      case Element::kYear:
        // Adding 100 before the second remainder keeps a negative remainder within 0 to 99; 2005
        // prints "05".
        AppendNumber(out, (t.year % 100 + 100) % 100, 2);
        break;
      case Element::kUpperPm:
        out += t.hour >= 12 ? "PM" : "AM";
        break;
      case Element::kLowerPm:
        out += t.hour >= 12 ? "pm" : "am";
        break;
      case Element::kZoneName:
        out += "UTC";
        break;
      case Element::kOffset:
        AppendOffset(out, token);
        break;
      case Element::kFraction:
        AppendFraction(out, token, t.nanos);
        break;
    }
    // Every token spans at least one byte, so the scan always moves on and ends.
    at += token.length;
  }
  return out;
}

}  // namespace

// protobuf's own bounds for seconds, and nanos within one second, which keep ToCivil inside the
// range it accepts.
bool InTimestampRange(const google::protobuf::Timestamp& time) {
  using google::protobuf::util::TimeUtil;
  return time.seconds() >= TimeUtil::kTimestampMinSeconds &&
         time.seconds() <= TimeUtil::kTimestampMaxSeconds && time.nanos() >= 0 &&
         time.nanos() <= 999'999'999;
}

std::string FormatTime(const google::protobuf::Timestamp& time, std::string_view layout) {
  // An empty layout gives empty text before the range is checked, so an invalid time then also
  // gives "".
  if (layout.empty()) return "";
  if (!InTimestampRange(time)) {
    // An invalid time becomes readable text in the place of the formatted time, not an error.
    return "time out of range (seconds " + std::to_string(time.seconds()) + ", nanos " +
           std::to_string(time.nanos()) + ")";
  }
  return Format(ToCivil(time.seconds(), time.nanos()), layout);
}

std::string FormatTime(std::chrono::system_clock::time_point time, std::string_view layout) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
  // The whole time is passed as nanoseconds with zero seconds; ToCivil's first step moves the
  // whole seconds over.
  return Format(ToCivil(0, since_epoch.count()), layout);
}

}  // namespace orvo::output
