// The counts of `version scale`: what the metadata shows, and what an answer sends.
#include "internal/command/version/scale_counts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/matchers/error_text.h"

namespace orvo::command::versioncmd {
namespace {

using testing_support::ThrowsErrorText;

// Services are added in the given order, which the "last one wins" cases rely on.
sv::Metadata WithServices(const std::vector<std::pair<std::string, int64_t>>& services) {
  sv::Metadata metadata;
  for (const auto& [name, count] : services) {
    sv::EcsService& service = *metadata.add_ecs_services();
    service.set_service_name(name);
    service.set_desired_count(count);
  }
  return metadata;
}

TEST(CurrentCountsOf, TakesTheLastServiceOfEachPrefix) {
  struct Case {
    std::vector<std::pair<std::string, int64_t>> services;
    std::string web, worker;
  };
  // In the fourth case, "Web-app" has the wrong case, "webapp" and "worker" lack the dash, and
  // "xweb-a" does not start with the prefix, so nothing matches. In the last case, "web-" alone
  // still matches, and its -1 becomes "-1".
  const Case cases[] = {
      {{}, "", ""},
      {{{"web-app", 2}, {"worker-queue", 1}}, "2", "1"},
      {{{"web-a", 1}, {"web-b", 3}}, "3", ""},
      {{{"Web-app", 2}, {"webapp", 4}, {"worker", 5}, {"xweb-a", 6}}, "", ""},
      {{{"worker-a", 0}, {"web-", -1}}, "-1", "0"},
  };
  for (const Case& c : cases) {
    CurrentCounts counts = CurrentCountsOf(WithServices(c.services));
    EXPECT_EQ(counts.web, c.web);
    EXPECT_EQ(counts.worker, c.worker);
  }
}

TEST(ChangedCount, SendsOnlyChangedAnswers) {
  struct Case {
    std::string answer, current;
    std::optional<int64_t> sent;
  };
  // "02" and "2" differ as text, so the answer is sent as 2. "+4" is accepted, and both 64-bit
  // limits parse.
  const Case cases[] = {
      {"", "2", std::nullopt},
      {"2", "2", std::nullopt},
      {"", "", std::nullopt},
      {"02", "2", 2},
      {"3", "2", 3},
      {"5", "", 5},
      {"-1", "2", -1},
      {"+4", "2", 4},
      {"9223372036854775807", "", INT64_MAX},
      {"-9223372036854775808", "", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangedCount(c.answer, c.current), c.sent) << c.answer;
}

TEST(ChangedCount, RefusesWhatIsNoInteger) {
  // None of these is a plain signed decimal. "+" and "-" have no digits, "+-1" has two signs, and
  // "0x10", " 1" and "1 " carry extra text.
  for (std::string answer : {"abc", "1.5", " 1", "1 ", "0x10", "+-1", "--1", "+", "-"}) {
    EXPECT_THAT([&] { ChangedCount(answer, "2"); },
                ThrowsErrorText("parsing \"" + answer + "\": invalid syntax"))
        << answer;
  }
  // This value is one past INT64_MAX, so it takes the range message rather than the syntax one.
  EXPECT_THAT([] { ChangedCount("9223372036854775808", ""); },
              ThrowsErrorText("parsing \"9223372036854775808\": value out of range"));
}

}  // namespace
}  // namespace orvo::command::versioncmd
