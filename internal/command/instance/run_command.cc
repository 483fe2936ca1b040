#include <stop_token>

#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "internal/process/interrupt_scope.h"
#include "internal/rpc/call.h"
#include "internal/ui/term/color.h"
#include "internal/ui/term/errors.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

// The shop console colours its output when the user's terminal, as the environment announces
// it, shows colour; whether our own output is a terminal does not matter.
bool TerminalShowsColour() {
  return ui::term::ProfileFromEnvironment(ui::term::CurrentProbe()) !=
         ui::term::ColorProfile::kNone;
}

void RunCommand(cli::Context& ctx) {
  op::InstanceServiceRunCommandRequest request;
  request.set_task_id(ctx.GetString("task-id"));
  request.set_timeout_in_minutes(ctx.GetInt64("timeout"));
  const bool colour = TerminalShowsColour();
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  request.set_instance_id(instance->instance_id());
  for (const std::string& arg : ctx.args) request.add_args(arg);
  if (colour) request.add_args("--ansi");
  auto stub = op::InstanceService::NewStub(config->Outpost(instance->outpost_id()));

  ::grpc::ClientContext call;
  // Ctrl+C cancels the call, so the outpost learns of it, instead of killing the tool mid-write.
  process::InterruptScope interrupts;
  std::stop_callback cancel(interrupts.token(), [&call] { call.TryCancel(); });
  try {
    rpc::Stream(*stub, &op::InstanceService::Stub::RunCommand, call, request,
                [&ctx](const op::InstanceServiceRunCommandResponse& chunk) {
                  ctx.out << chunk.output();
                  ctx.out.flush();
                });
  } catch (const std::exception&) {
    if (interrupts.token().stop_requested()) throw ui::term::UserAborted();
    throw;
  }
}

}  // namespace

std::unique_ptr<cli::Command> NewRunCommandCommand() {
  auto command = std::make_unique<cli::Command>("run-command", "Run symfony/corvana command");
  command->Flags().String("instance-id", "", "", "ID of the instance to run the command on");
  command->Flags().String("task-id", "", "", "Task ID to run the command on");
  command->Flags().Int64("timeout", "", 10, "Timeout in minutes for the command to run");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(RunCommand);
  return command;
}

}  // namespace orvo::command::instancecmd
