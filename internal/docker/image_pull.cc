/*
 * Pulls an image only when the engine lacks it, drawing one progress bar per layer from the
 * decoded pull messages. EnsureImageExistsWithProgress asks ImageExists, then opens the pull
 * stream. ShowProgress reads messages until the stream ends, adding a bar the first time a layer
 * id with a positive total appears and moving it to each reported count. An error message in the
 * stream ends the pull with an exception, and StreamCloser closes the stream on return or throw.
 */
#include "internal/docker/image_pull.h"

#include <map>
#include <memory>

#include "internal/docker/pull_progress.h"
#include "internal/error.h"
#include "internal/ui/term/progress.h"

namespace orvo::docker {
namespace {

constexpr int kBarWidth = 64;
constexpr size_t kLayerNameLength = 12;

// Closes the pull stream on every way out.
struct StreamCloser {
  engine::Connection& stream;
  ~StreamCloser() { stream.Close(); }
};

ui::term::BarOptions LayerBar(const std::string& id) {
  ui::term::BarOptions options;
  options.width = kBarWidth;
  // Only the first 12 characters of a layer id are shown.
  options.prepend = {ui::term::decor::Text("Layer " + id.substr(0, kLayerNameLength) + ": ")};
  options.append = {ui::term::decor::Percentage()};
  return options;
}

void ShowProgress(engine::Connection& stream, std::ostream& out) {
  ui::term::ProgressOptions options;
  options.out = &out;
  ui::term::Progress display(options);
  std::map<std::string, ui::term::Bar*> layers;
  PullMessageDecoder decoder(stream);
  for (;;) {
    auto message = Step("error decoding image pull progress", [&] { return decoder.Next(); });
    if (!message) break;
    if (message->error) {
      throw Error("failed to pull image: " + *message->error);
    }
    // Messages without a layer id or a positive total draw nothing.
    if (message->id.empty() || message->total <= 0) continue;
    auto [it, added] = layers.try_emplace(message->id, nullptr);
    // AddBar returns a reference owned by the display; the map keeps its address for the later
    // counts of the same layer.
    if (added) it->second = &display.AddBar(message->total, LayerBar(message->id));
    // A negative current means this message has no count, so the bar stays where it is.
    if (message->current >= 0) it->second->SetCurrent(message->current);
  }
  // Layers the engine already had, or reported done without a last count, never reach their
  // totals: end them where they stand so the display can finish.
  for (auto& [id, bar] : layers) bar->Abort();
  // Blocks until the display has finished drawing, so nothing else is written to out while it is
  // still active.
  display.Wait();
}

}  // namespace

void EnsureImageExistsWithProgress(engine::Client& client, const std::string& reference,
                                   std::ostream& out) {
  if (Step("failed to inspect image", [&] { return client.ImageExists(reference); })) return;
  out << "Pulling image " << reference << "...\n";
  auto stream = Step("failed to pull image", [&] { return client.ImagePull(reference); });
  // Declared after the stream, so it is destroyed first and closes the stream before the stream is
  // freed.
  StreamCloser closer{*stream};
  ShowProgress(*stream, out);
}

}  // namespace orvo::docker
