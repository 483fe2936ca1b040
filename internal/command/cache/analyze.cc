#include <map>
#include <ostream>

#include "internal/command/cache/commands.h"
#include "internal/command/cache/redisanalyzer/analyzer.h"
#include "internal/command/cache/redisanalyzer/analyzer_view.h"
#include "internal/error.h"

namespace orvo::command::cachecmd {
namespace {

using redisanalyzer::Analyzer;
using redisanalyzer::AnalyzerView;

// "map[a:1 b:2]": the entries in ascending byte order of their names.
std::string MapText(const std::map<std::string, int64_t>& values) {
  std::string text = "map[";
  for (const auto& [name, value] : values) {
    if (text.size() > 4) text += ' ';
    text += name + ":" + std::to_string(value);
  }
  return text + "]";
}

void Analyze(cli::Context& ctx) {
  const std::string host = ctx.GetString("cache-host");
  if (host.empty()) throw Error("cache-host is required");
  Analyzer analyzer(redisanalyzer::RedisAddress{host, ctx.GetString("cache-port")});
  AnalyzerView view(analyzer);
  // Without a terminal there is no view; the analysis runs to its end all the same.
  view.StartTUI();
  Step("analyze cache", [&] { view.Wait(); });
  ctx.out << "Version Key Count: " << MapText(analyzer.GetVersionKeyCount()) << "\n";
  ctx.out << "Version Key Size: " << MapText(analyzer.GetVersionKeySize()) << "\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewAnalyzeCommand() {
  auto command = std::make_unique<cli::Command>("analyze", "Analyze cache utilisation");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Analyze);
  command->Flags().String("cache-host", "", "", "Host of the cache to analyze");
  command->Flags().String("cache-port", "", "6379", "Port of the cache to analyze");
  return command;
}

}  // namespace orvo::command::cachecmd
