#include "internal/command/cache/redisanalyzer/analyzer_view.h"

#include <algorithm>
#include <cstdio>

#include "internal/command/cache/redisanalyzer/format_bytes.h"
#include "internal/command/cache/redisanalyzer/panel.h"
#include "internal/ui/term/program.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

namespace term = ui::term;

constexpr std::chrono::seconds kRefresh{1};
constexpr int kTopKeysHeight = 8;
constexpr int kProgressHeight = 3;

// One row of the versions or instances table.
struct data {
  std::string hash;
  int64_t count = 0;
  int64_t size = 0;
};

// A row per entry of the size copy, with the count copy's figure of the same name (0 without),
// so that a name whose keys were never sized has no row. The sizes are copied first: a key is
// counted before it is sized, so every row's count then covers its size.
template <typename Sizes, typename Counts>
std::vector<data> Rows(Sizes sizes_of, Counts counts_of) {
  const std::map<std::string, int64_t> sizes = sizes_of();
  const std::map<std::string, int64_t> counts = counts_of();
  std::vector<data> rows;
  for (const auto& [name, size] : sizes) {
    auto count = counts.find(name);
    rows.push_back({name, count == counts.end() ? 0 : count->second, size});
  }
  return rows;
}

std::string Average(const data& row) {
  return row.count == 0 ? "N/A" : formatBytes(row.size / row.count);
}

}  // namespace

std::string Share(int64_t size, int64_t total) {
  const double share = total <= 0 || size > total ? 0.0 : static_cast<double>(size) / total * 100;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", share);
  return text;
}

// The widgets and their layout: the versions and instances side by side over all the height
// left, the top keys under them, the progress line at the bottom. A click on a table gives it
// the focus and selects the row clicked, the wheel moves the selection of the table under the
// pointer, and the keys move the selection of the table that has the focus, the versions table
// at first. Ctrl+C leaves.
class AnalyzerScreen : public term::Model {
 public:
  TablePanel versionTable{" Versions "};
  TablePanel instanceTable{" Instances "};
  TablePanel topKeysTable{" Top 5 Largest Keys "};
  std::string progress = "Starting analysis...";

  term::Cmd Update(const term::Msg& msg) override {
    if (const auto* size = std::any_cast<term::WindowSizeMsg>(&msg)) {
      width_ = size->width;
      height_ = size->height;
    } else if (const auto* key = std::any_cast<term::Key>(&msg)) {
      if (key->Name() == "ctrl+c") return term::Quit();
      Table(focus_).HandleKey(*key);
    } else if (const auto* mouse = std::any_cast<term::MouseMsg>(&msg)) {
      OnMouse(*mouse);
    }
    return {};
  }

  std::string View() const override {
    term::Screen screen(width_, height_);
    const Layout layout = Lay();
    for (int i = 0; i < kTables; ++i) Table(i).Draw(screen, layout.tables[i], focus_ == i);
    DrawText(screen, layout.progress, " Progress ", progress);
    return screen.String();
  }

 private:
  static constexpr int kTables = 3;

  // The versions, instances and top keys tables, then the progress line.
  struct Layout {
    Rect tables[kTables];
    Rect progress;
  };

  Layout Lay() const {
    const int tables = std::max(height_ - kTopKeysHeight - kProgressHeight, 0);
    const int left = width_ / 2;
    return {{{0, 0, left, tables},
             {left, 0, width_ - left, tables},
             {0, tables, width_, kTopKeysHeight}},
            {0, tables + kTopKeysHeight, width_, kProgressHeight}};
  }

  void OnMouse(const term::MouseMsg& mouse) {
    const Layout layout = Lay();
    for (int i = 0; i < kTables; ++i) {
      if (!layout.tables[i].Contains(mouse.x, mouse.y)) continue;
      if (mouse.action == term::MouseAction::kPress && mouse.button == term::MouseButton::kLeft) {
        focus_ = i;
        Table(i).SelectAt(layout.tables[i], mouse.y);
      } else if (mouse.action == term::MouseAction::kWheel) {
        if (mouse.button == term::MouseButton::kWheelUp) Table(i).Move(-1);
        if (mouse.button == term::MouseButton::kWheelDown) Table(i).Move(1);
      }
    }
  }

  template <typename Screen>
  static auto& TableOf(Screen& screen, int index) {
    return index == 0   ? screen.versionTable
           : index == 1 ? screen.instanceTable
                        : screen.topKeysTable;
  }
  TablePanel& Table(int index) { return TableOf(*this, index); }
  const TablePanel& Table(int index) const { return TableOf(*this, index); }

  int focus_ = 0;
  int width_ = 80;
  int height_ = 24;
};

AnalyzerView::AnalyzerView(Analyzer& analyzer)
    : analyzer_(analyzer),
      screen_(std::make_unique<AnalyzerScreen>()),
      app_(std::make_shared<term::Program>(
          term::ProgramOptions{.alt_screen = true, .mouse = true})) {}

AnalyzerView::~AnalyzerView() {
  if (analysis_.joinable()) analysis_.join();
}

std::exception_ptr AnalyzerView::StartTUI() {
  ticker_ = std::make_unique<Ticker>(kRefresh, [this] {
    app_->Call([this] {
      updateTable();
      updateProgress();
    });
  });
  analysis_ = std::thread([this] {
    std::exception_ptr failure;
    try {
      analyzer_.Analyze();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      outcome_.set_exception(failure);
    } else {
      outcome_.set_value();
    }
    // No refresh after this one, so that none overwrites the final figures and text.
    ticker_->Stop();
    app_->Call([this, failure] { Finish(failure); });
  });
  std::exception_ptr view_failure;
  try {
    app_->Run(*screen_);
  } catch (...) {
    view_failure = std::current_exception();
  }
  ticker_->Stop();
  return view_failure;
}

void AnalyzerView::Wait() { finished_.get(); }

void AnalyzerView::Finish(std::exception_ptr failure) {
  updateTable();
  if (!failure) {
    screen_->progress = "Analysis completed!";
    return;
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    screen_->progress = std::string("Error: ") + error.what();
  }
}

void AnalyzerView::updateTable() {
  std::vector<data> versions = Rows([&] { return analyzer_.GetVersionKeySize(); },
                                    [&] { return analyzer_.GetVersionKeyCount(); });
  std::sort(versions.begin(), versions.end(),
            [](const data& a, const data& b) { return a.hash < b.hash; });
  std::vector<std::vector<std::string>> cells = {{"Version", "Keys", "Size", "Avg keysize"}};
  for (const data& row : versions) {
    cells.push_back({row.hash, std::to_string(row.count), formatBytes(row.size), Average(row)});
  }
  screen_->versionTable.SetRows(std::move(cells));

  std::vector<data> instances = Rows([&] { return analyzer_.GetInstanceKeySize(); },
                                     [&] { return analyzer_.GetInstanceKeyCount(); });
  std::sort(instances.begin(), instances.end(),
            [](const data& a, const data& b) { return a.size > b.size; });
  cells = {{"Instance", "Keys", "Size", "Avg keysize", "Biggest key", "Total share"}};
  for (const data& row : instances) {
    const std::optional<int64_t> largest = analyzer_.GetInstanceLargestKeySize(row.hash);
    cells.push_back({row.hash, std::to_string(row.count), formatBytes(row.size), Average(row),
                     largest ? formatBytes(*largest) : "N/A",
                     Share(row.size, analyzer_.TotalSize())});
  }
  screen_->instanceTable.SetRows(std::move(cells));

  cells = {{"Rank", "Key Name", "Instance", "Size"}};
  int rank = 0;
  for (const LargestKey& key : analyzer_.GetTopLargestKeys()) {
    cells.push_back({"#" + std::to_string(++rank), key.Name, key.Prefix, formatBytes(key.Size)});
  }
  screen_->topKeysTable.SetRows(std::move(cells));
}

void AnalyzerView::updateProgress() {
  const int64_t processed = analyzer_.ProcessedKeys();
  const int64_t total = analyzer_.TotalKeys();
  screen_->progress =
      total <= 0 ? "Scanned: " + std::to_string(processed) + " keys"
                 : "Progress: " + std::to_string(processed) + "/" + std::to_string(total) + " keys";
}

}  // namespace orvo::command::cachecmd::redisanalyzer
