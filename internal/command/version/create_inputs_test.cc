// The inputs `version create` checks before it connects: the dependency list, the files file and
// the pull-request reference.
#include "internal/command/version/create_inputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::command::versioncmd {
namespace {

using ::testing::HasSubstr;
using testing_support::ThrowsErrorText;

// A plain copy of a dependency, so whole lists compare with == and print in failures.
struct Dep {
  std::string name, version, reference;
  bool operator==(const Dep&) const = default;
};

// Copies the three fields of each returned proto in order; any throw from ToProtoDependencies
// passes through to the test.
std::vector<Dep> Decode(const std::string& text) {
  std::vector<Dep> out;
  for (const auto& d : ToProtoDependencies(text))
    out.push_back({d.name(), d.version(), d.reference()});
  return out;
}

TEST(ToProtoDependencies, DecodesEntriesInOrder) {
  struct Case {
    std::string text;
    std::vector<Dep> want;
  };
  // Both [] and null, even with whitespace around it, give no entries; in the last case "NAME"
  // overrides "name", and the later "Version": null leaves "1" in place.
  const Case cases[] = {
      {"[]", {}},
      {"null", {}},
      {" null ", {}},
      {R"([{"name": "a", "version": "1", "reference": "r1"}, {"name": "b", "version": "2",
          "reference": "r2"}])",
       {{"a", "1", "r1"}, {"b", "2", "r2"}}},
      // Keys without letter case, other keys ignored.
      {R"([{"Name": "a", "VERSION": "1", "Reference": "r", "url": "http://x"}])",
       {{"a", "1", "r"}}},
      // A key met twice: the later one wins; null keeps what was there.
      {R"([{"name": "a", "NAME": "b", "version": "1", "reference": "r", "Version": null}])",
       {{"b", "1", "r"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.want) << c.text;
}

TEST(ToProtoDependencies, RefusesWhatIsNoCompleteList) {
  struct Case {
    std::string text;
    ::testing::Matcher<std::string> error;
  };
  // Decoder failures match by substring because the JSON library writes that text; the rest match
  // exactly, with positions counted from 0. [null] reports name because a null entry is empty and
  // name is tested first.
  const Case cases[] = {
      {"", HasSubstr("unexpected end of input")},
      {"[{", HasSubstr("unexpected end of input")},
      {R"({"name": "a"})",
       ::testing::StrEq("cannot read a JSON object as the list of dependencies")},
      {R"(["a"])", ::testing::StrEq("cannot read a JSON string as the dependency at pos 0")},
      {R"([{"name": 1, "version": "1", "reference": "r"}])",
       ::testing::StrEq("cannot read a JSON number as the name of the dependency at pos 0")},
      {R"([{"name": "a", "version": "1", "reference": "r"}, {"name": "b", "version": "2"}])",
       ::testing::StrEq("incomplete dependency at pos 1. missing reference")},
      {R"([{"name": "a"}])", ::testing::StrEq("incomplete dependency at pos 0. missing version")},
      {R"([{"version": "1", "reference": "r"}])",
       ::testing::StrEq("incomplete dependency at pos 0. missing name")},
      {R"([null])", ::testing::StrEq("incomplete dependency at pos 0. missing name")},
      {R"([{"name": "", "version": "1", "reference": "r"}])",
       ::testing::StrEq("incomplete dependency at pos 0. missing name")},
      // A decoding failure later in the list wins over an incomplete entry before it.
      {R"([{"name": "a"}, 7])",
       ::testing::StrEq("cannot read a JSON number as the dependency at pos 1")},
  };
  for (const Case& c : cases) {
    EXPECT_THAT([&] { ToProtoDependencies(c.text); }, ThrowsErrorText(c.error)) << c.text;
  }
}

TEST(IsGithubPrRef, AcceptsOrganisationRepositoryAndNumberOnly) {
  struct Case {
    std::string reference;
    bool valid;
  };
  // Each rejected case breaks one rule: a zero or leading-zero number, a second slash, a missing
  // part, a space, a trailing newline or space (the match must span the whole text), a letter
  // after the number, or a character outside the set such as "+".
  const Case cases[] = {
      {"org/repo#12", true},   {"a.b/c_d-e#7", true},   {"org/repo#1", true},
      {"org/repo#0", false},   {"org/repo#012", false}, {"org/sub/repo#1", false},
      {"org/repo", false},     {"org repo#1", false},   {"org/repo#", false},
      {"/repo#1", false},      {"org/#1", false},       {"org/repo#1\n", false},
      {"xorg/repo#1 ", false}, {"org/repo#1a", false},  {"org/rep+o#1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGithubPrRef(c.reference), c.valid) << c.reference;
}

TEST(ParseFilesFile, ReadsTheBytesUnchanged) {
  testing_support::ScratchDir dir;
  const std::string text = "d41d8cd98f00b204e9800998ecf8427e  a.txt\n\0x  b\r\n  ";
  testing_support::WriteFile(dir / "files", text);
  EXPECT_EQ(ParseFilesFile((dir / "files").string()), text);
  // An empty file reads as empty text, not as an error.
  testing_support::WriteFile(dir / "empty", "");
  EXPECT_EQ(ParseFilesFile((dir / "empty").string()), "");
  // A missing file's error is "open ", the path, then the system's reason.
  EXPECT_THAT(
      [&] { ParseFilesFile((dir / "missing").string()); },
      ThrowsErrorText("open " + (dir / "missing").string() + ": No such file or directory"));
}

}  // namespace
}  // namespace orvo::command::versioncmd
