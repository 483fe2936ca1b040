// The live view of an analysis: the versions, instances and largest keys as tables and the
// progress as a line, redrawn every second while the analysis runs beside it, until the user
// leaves the view with Ctrl+C.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "internal/command/cache/redisanalyzer/analyzer.h"
#include "internal/command/cache/redisanalyzer/ticker.h"

namespace orvo::ui::term {
class Program;
}

namespace orvo::command::cachecmd::redisanalyzer {

class AnalyzerScreen;

class AnalyzerView {
 public:
  explicit AnalyzerView(Analyzer& analyzer);
  // Waits for the analysis task to end.
  ~AnalyzerView();
  AnalyzerView(const AnalyzerView&) = delete;
  AnalyzerView& operator=(const AnalyzerView&) = delete;

  // Starts the one analysis and shows the view on standard input and output until the user
  // leaves it; the analysis goes on after that. Returns the view's own failure, such as no
  // terminal to show it on, at once. Runs once.
  std::exception_ptr StartTUI();
  // Waits until the analysis has ended; throws its failure.
  void Wait();

 private:
  // Steps of the view's event loop: they change the widgets.
  void updateTable();
  void updateProgress();
  void Finish(std::exception_ptr failure);

  Analyzer& analyzer_;
  std::unique_ptr<AnalyzerScreen> screen_;
  std::shared_ptr<ui::term::Program> app_;
  std::unique_ptr<Ticker> ticker_;
  std::promise<void> outcome_;
  std::future<void> finished_ = outcome_.get_future();
  std::thread analysis_;
};

// The text of an instance's share of the total size: "25.00%". While the total is still zero or
// lags behind the instance's size, which workers add first, the share reads 0.00%.
std::string Share(int64_t size, int64_t total);

}  // namespace orvo::command::cachecmd::redisanalyzer
