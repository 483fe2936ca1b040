/*
 * Runs `reindex`. It lists the outposts once, then starts one TaskGroup task per requested domain
 * name; each task reindexes either on the control plane or on every outpost in turn. Tasks share a
 * read-only Run and print progress through Lines, whose mutex keeps each line whole. Every Reindex
 * call's context is attached to the group, so the first failing task cancels the calls the others
 * have in flight, and Wait rethrows that first error.
 */
#include "internal/command/reindex/reindex.h"

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "internal/command/reindex/domains.h"
#include "internal/command/reindex/task_group.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/outpost.grpc.pb.h"

namespace orvo::command::reindexcmd {
namespace {

namespace cp = corvana::stellarch::controlplane::v202310;

// Lines from several tasks: each is built whole and written at once, so none is split.
class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out) {}

  void Print(const std::string& line) {
    // The newline is added before locking, so a single write under the lock emits the whole line.
    std::string whole = line + "\n";
    std::lock_guard lock(mutex_);
    out_ << whole;
    // Flushed at once, so progress shows while other calls are still running.
    out_.flush();
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

std::vector<std::string> ListOutposts(const std::shared_ptr<::grpc::Channel>& controlplane) {
  auto answer =
      rpc::CallOn(controlplane, &cp::OutpostService::Stub::List, cp::OutpostServiceListRequest(),
                  &cp::OutpostServiceListResponse::outposts_size);
  std::vector<std::string> ids;
  for (const auto& outpost : answer.outposts()) ids.push_back(outpost.id());
  return ids;
}

// What every task of one run shares; the tasks only read it.
struct Run {
  Config& config;
  std::shared_ptr<::grpc::Channel> controlplane;
  std::vector<std::string> outposts;
  Lines& lines;
};

// The context is declared before the guard and so is destroyed after it. The guard therefore
// removes the context from the group's in-flight set while the context still exists.
void CallInGroup(TaskGroup& group, const Domain& domain,
                 const std::shared_ptr<::grpc::Channel>& channel) {
  ::grpc::ClientContext context;
  TaskGroup::Attached attached = group.Attach(context);
  domain.reindex(channel, context);
}

// One outpost after the other; the first failure ends the domain's task.
void ReindexOutposts(const Run& run, TaskGroup& group, const Domain& domain) {
  const std::string name(domain.name);
  const std::string label(domain.label);
  for (const std::string& id : run.outposts) {
    run.lines.Print(label + " " + id);
    // Step prefixes an error with the domain and outpost, as in "cache reindex us1: ...". The
    // throw leaves the loop, so later outposts get no call.
    auto channel = Step(name + " outpost " + id, [&] { return run.config.Outpost(id); });
    Step(name + " reindex " + id, [&] { CallInGroup(group, domain, channel); });
    run.lines.Print(label + " " + id + " done");
  }
}

void ReindexDomain(const Run& run, TaskGroup& group, const std::string& name) {
  // The Indexing line is printed before the name is checked, so an unknown name still prints
  // "Indexing: Mail" ahead of its error.
  run.lines.Print("Indexing: " + name);
  const Domain* domain = FindDomain(name);
  if (domain == nullptr) throw Error("unknown domain: " + name);
  if (domain->per_outpost) {
    ReindexOutposts(run, group, *domain);
    return;
  }
  // A control-plane call is not wrapped in Step, so its rpc error reaches the user unchanged.
  CallInGroup(group, *domain, run.controlplane);
  run.lines.Print(name + " done");
}

void Reindex(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  std::shared_ptr<::grpc::Channel> controlplane = config->Controlplane();
  // Listed whatever the domains: every run starts from the platform's outposts.
  std::vector<std::string> outposts = ListOutposts(controlplane);

  Lines lines(ctx.out);
  const Run run{*config, controlplane, std::move(outposts), lines};
  // Last, so that it joins its tasks before what they use goes.
  TaskGroup group;
  for (const std::string& name : ctx.GetStringList("domain")) {
    // `name` is captured by value because the loop variable ends with each iteration while the
    // task runs on.
    group.Go([&run, &group, name] { ReindexDomain(run, group, name); });
  }
  // Rethrows the first task's error only after every task has been joined.
  group.Wait();
}

// Supplies the flag's default, so a run without --domain takes every domain in table order.
std::vector<std::string> AllDomainNames() {
  std::vector<std::string> names;
  for (const Domain& domain : Domains()) names.emplace_back(domain.name);
  return names;
}

}  // namespace

std::unique_ptr<cli::Command> NewCommand() {
  auto command =
      std::make_unique<cli::Command>("reindex", "Reindex search indices for specified domains");
  command
      ->SetLong(
          "Reindex search indices for specified domains across all outposts. This can be used to "
          "refresh search results after data changes.")
      .SetArgs(cli::ArbitraryArgs())
      .SetRun(Reindex);
  command->Flags().StringList("domain", "", AllDomainNames(), "Domains to reindex");
  return command;
}

}  // namespace orvo::command::reindexcmd
