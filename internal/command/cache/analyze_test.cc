// `orvo cache analyze` as a user runs it, against a real redis-server: off a terminal (the
// analysis runs to its summary lines) and with its live view in a tmux pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "internal/command/cache/redisanalyzer/format_bytes.h"
#include "testing/e2e/orvo_test.h"
#include "testing/process/files.h"
#include "testing/redis/redis_server.h"
#include "testing/termdemo/tmux.h"

namespace orvo::command::cachecmd {
namespace {

using redisanalyzer::formatBytes;
using testing_support::RedisServer;
using testing_support::Result;
using testing_support::RunOrvo;

// The figures the analyser must show for the keys a test seeds, from the server's own sizes.
struct Figures {
  std::map<std::string, int64_t> version_count, version_size, instance_count, instance_size;
  int64_t total = 0;
};

std::string MapText(const std::map<std::string, int64_t>& values) {
  std::string text;
  for (const auto& [name, value] : values) {
    text += (text.empty() ? "" : " ") + name + ":" + std::to_string(value);
  }
  return "map[" + text + "]";
}

std::string Summary(const Figures& f) {
  return "Version Key Count: " + MapText(f.version_count) +
         "\nVersion Key Size: " + MapText(f.version_size) + "\n";
}

class AnalyzeTest : public ::testing::Test {
 protected:
  // Seeds value sizes under "<hash>-<prefix>-<n>:product-list" and one key of another shape.
  Figures Seed(const std::vector<std::tuple<std::string, std::string, size_t>>& keys) {
    Figures f;
    std::vector<std::vector<std::string>> sets = {{"SET", "session:1", "x"}};
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto& [hash, prefix, size] = keys[i];
      sets.push_back({"SET", hash + "-" + prefix + "-" + std::to_string(i) + ":product-list",
                      std::string(size, 'v')});
    }
    server_.Run(sets);
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto& [hash, prefix, _] = keys[i];
      const int64_t size = server_.Integer(
          {"MEMORY", "USAGE", hash + "-" + prefix + "-" + std::to_string(i) + ":product-list"});
      ++f.version_count[hash];
      ++f.instance_count[prefix];
      f.version_size[hash] += size;
      f.instance_size[prefix] += size;
      f.total += size;
    }
    return f;
  }

  std::vector<std::string> Args() {
    return {"cache", "analyze", "--cache-host", "127.0.0.1", "--cache-port", server_.port()};
  }

  RedisServer server_;
};

TEST_F(AnalyzeTest, PrintsTheSummaryOffATerminal) {
  Result empty = RunOrvo(Args());
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "Version Key Count: map[]\nVersion Key Size: map[]\n");

  const Figures f = Seed({{"0a1b2c3d", "Shop0001", 10},
                          {"0a1b2c3d", "Shop0002", 500},
                          {"ffff0000", "Shop0001", 3000}});
  std::vector<std::string> args = Args();
  args.push_back("ignored-argument");
  Result r = RunOrvo(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(f));
  EXPECT_EQ(r.err, "");
}

TEST_F(AnalyzeTest, FailsWithoutHostOrCache) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string error;
  };
  std::string gone;
  { gone = RedisServer().port(); }
  const std::vector<Case> cases = {
      {"no host", {"cache", "analyze"}, "Error: cache-host is required\n"},
      {"empty host",
       {"cache", "analyze", "--cache-host", "", "--cache-port", server_.port()},
       "Error: cache-host is required\n"},
      {"nothing listens",
       {"cache", "analyze", "--cache-host", "127.0.0.1", "--cache-port", gone},
       "Error: analyze cache: get keys from cache: dial 127.0.0.1:" + gone +
           ": Connection refused\n"},
  };
  for (const Case& c : cases) {
    Result r = RunOrvo(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.error) << c.name;
  }
}

// The line of the styled screen that shows the selected row.
std::string SelectedLine(const std::string& styled) {
  const size_t at = styled.find("\x1b[7m");
  if (at == std::string::npos) return "";
  const size_t start = styled.rfind('\n', at) + 1;
  return styled.substr(start, styled.find('\n', at) - start);
}

// The command in a tmux pane between two "stty -a" snapshots of its terminal.
class AnalyzePane {
 public:
  explicit AnalyzePane(const std::vector<std::string>& args) {
    std::string command = ORVO_BINARY;
    for (const std::string& arg : args) command += " " + testing::ShellQuote(arg);
    const std::string d = testing::ShellQuote(dir_.path().string());
    tmux_ = std::make_unique<testing::Tmux>("stty -a > " + d + "/before; " + command +
                                                "; echo exit=$?; stty -a > " + d +
                                                "/after; echo END-OF-RUN; exec sleep 3600",
                                            200, 50);
  }
  testing::Tmux& tmux() { return *tmux_; }

  // After the command: the terminal's settings as before it, the normal screen, the cursor,
  // no mouse reporting.
  void ExpectRestored() {
    ASSERT_TRUE(tmux_->WaitFor("END-OF-RUN")) << tmux_->Capture();
    EXPECT_EQ(testing_support::ReadFile(dir_ / "before"),
              testing_support::ReadFile(dir_ / "after"));
    EXPECT_EQ(tmux_->Display("#{cursor_flag} #{alternate_on}"), "1 0");
    EXPECT_EQ(tmux_->Display(kMouseFlags), "0 0");
  }

  // Whether the pane asked for mouse reports, and for them in the SGR encoding.
  static constexpr const char* kMouseFlags = "#{mouse_standard_flag} #{mouse_sgr_flag}";

  // A mouse report as the terminal sends it for a cell (0-based): a press and release of the
  // left button, or a notch of the wheel.
  void Click(int x, int y) {
    const std::string cell = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    tmux_->SendText("\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m");
  }
  // Waits until the selected row shows `text` (gives up after a generous while).
  bool WaitForSelected(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (SelectedLine(tmux_->Capture(true)).find(text) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  void WheelDown(int x, int y) {
    tmux_->SendText("\x1b[<65;" + std::to_string(x + 1) + ";" + std::to_string(y + 1) + "M");
  }

 private:
  testing_support::ScratchDir dir_;
  std::unique_ptr<testing::Tmux> tmux_;
};

std::string Share(int64_t size, int64_t total) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * static_cast<double>(size) / total);
  return text;
}

// The analysis ends well before the first refresh: what the tables show comes from the redraw
// at its end.
TEST_F(AnalyzeTest, LiveViewShowsTheFiguresAndCtrlCLeavesIt) {
  std::vector<std::tuple<std::string, std::string, size_t>> keys;
  for (int i = 0; i < 3000; ++i) {
    keys.emplace_back(i % 3 == 0 ? "11111111" : "abcdef01", i % 2 == 0 ? "ShopEven" : "ShopOdd1",
                      static_cast<size_t>(20 + i % 700));
  }
  keys.emplace_back("abcdef01", "ShopBig1", 20000);
  const Figures f = Seed(keys);

  AnalyzePane pane(Args());
  ASSERT_TRUE(pane.tmux().WaitFor("Analysis completed!")) << pane.tmux().Capture();
  const std::string screen = pane.tmux().Capture();
  for (const std::string title :
       {" Versions ", " Instances ", " Top 5 Largest Keys ", " Progress "}) {
    EXPECT_NE(screen.find("─" + title + "─"), std::string::npos) << title << "\n" << screen;
  }
  std::vector<std::string> expected;
  for (const std::string header : {"Version", "Instance", "Keys", "Size", "Avg keysize",
                                   "Biggest key", "Total share", "Rank", "Key Name"}) {
    expected.push_back("│ " + header + " ");
  }
  for (const auto& [hash, size] : f.version_size) {
    const int64_t count = f.version_count.at(hash);
    expected.push_back(" " + hash + " │ " + std::to_string(count) + " ");
    expected.push_back(" " + formatBytes(size) + " ");
  }
  for (const auto& [prefix, size] : f.instance_size) {
    expected.push_back(" " + prefix + " │ " + std::to_string(f.instance_count.at(prefix)) + " ");
    expected.push_back(" " + Share(size, f.total) + " ");
  }
  expected.push_back("│ #1   │ abcdef01-ShopBig1-3000:product-list │ ShopBig1 │");
  for (const std::string& text : expected) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }

  pane.tmux().SendKeys({"C-c"});
  pane.ExpectRestored();
  const std::string after = pane.tmux().Capture();
  EXPECT_NE(after.find(Summary(f) + "exit=0"), std::string::npos) << after;
}

TEST_F(AnalyzeTest, TablesScrollToTheSelectedRow) {
  // Sixty instances, the larger the later, more than the instances table shows at once.
  std::vector<std::tuple<std::string, std::string, size_t>> keys;
  char prefix[16];
  for (int i = 0; i < 60; ++i) {
    std::snprintf(prefix, sizeof prefix, "inst%04d", i);
    keys.emplace_back("12345678", prefix, static_cast<size_t>(100 + 64 * i));
  }
  Seed(keys);
  // An instance's row, with its one key; the top keys name instances too.
  auto row = [](const std::string& prefix) { return "│ " + prefix + " │ 1    │"; };
  AnalyzePane pane(Args());
  ASSERT_TRUE(pane.tmux().WaitFor("Analysis completed!")) << pane.tmux().Capture();
  EXPECT_EQ(pane.tmux().Display(AnalyzePane::kMouseFlags), "1 1");
  EXPECT_NE(pane.tmux().Capture().find(row("inst0059")), std::string::npos);
  EXPECT_EQ(pane.tmux().Capture().find(row("inst0000")), std::string::npos);
  // The versions table has the focus: its one row is the one selected.
  EXPECT_TRUE(pane.WaitForSelected("12345678")) << pane.tmux().Capture(true);

  // The instances table is the right half, 39 lines high, of the 200 by 50 pane. Inside its
  // frame line 1 is the header and line 2r+1 the r-th row: a click on line 5 (screen row 6)
  // gives the table the focus and selects its second row, the second largest instance.
  pane.Click(150, 6);
  EXPECT_TRUE(pane.WaitForSelected("inst0058")) << pane.tmux().Capture(true);

  // The wheel moves the selection of the table under the pointer, two rows down.
  pane.WheelDown(120, 20);
  pane.WheelDown(120, 20);
  EXPECT_TRUE(pane.WaitForSelected("inst0056")) << pane.tmux().Capture(true);

  // The keys now move the instances' selection: End selects the last row, the smallest
  // instance, and the table scrolls to it. Tab moves nothing.
  pane.tmux().SendKeys({"Tab", "End"});
  ASSERT_TRUE(pane.tmux().WaitFor(row("inst0000"))) << pane.tmux().Capture();
  EXPECT_EQ(pane.tmux().Capture().find(row("inst0059")), std::string::npos);
  EXPECT_TRUE(pane.WaitForSelected("inst0000")) << pane.tmux().Capture(true);
  pane.tmux().SendKeys({"C-c"});
  pane.ExpectRestored();
}

TEST_F(AnalyzeTest, CtrlCBeforeTheEndRestoresTheScreenAtOnceAndTheSummaryFollows) {
  const Figures f = Seed({{"0a1b2c3d", "Shop0001", 10}});
  // The cache holds every answer for two seconds: the user leaves while the scan waits.
  server_.Run({{"CLIENT", "PAUSE", "2000", "ALL"}});
  AnalyzePane pane(Args());
  ASSERT_TRUE(pane.tmux().WaitFor("Starting analysis...")) << pane.tmux().Capture();
  pane.tmux().SendKeys({"C-c"});
  for (int i = 0; i < 100 && pane.tmux().Display("#{alternate_on}") != "0"; ++i) usleep(10000);
  EXPECT_EQ(pane.tmux().Display("#{alternate_on}"), "0");
  EXPECT_EQ(pane.tmux().Capture().find("Version Key Count"), std::string::npos)
      << "the summary came before the analysis could end";
  pane.ExpectRestored();
  EXPECT_NE(pane.tmux().Capture().find(Summary(f) + "exit=0"), std::string::npos)
      << pane.tmux().Capture();
}

TEST_F(AnalyzeTest, LiveViewShowsAFailedScanUntilTheUserLeaves) {
  server_.Run({{"ACL", "SETUSER", "default", "-scan"}});
  AnalyzePane pane(Args());
  ASSERT_TRUE(pane.tmux().WaitFor("Error: get keys from cache: NOPERM")) << pane.tmux().Capture();
  pane.tmux().SendKeys({"C-c"});
  pane.ExpectRestored();
  const std::string after = pane.tmux().Capture();
  EXPECT_NE(after.find("Error: analyze cache: get keys from cache: NOPERM"), std::string::npos)
      << after;
  EXPECT_NE(after.find("exit=1"), std::string::npos) << after;
}

}  // namespace
}  // namespace orvo::command::cachecmd
