/*
 * The mail subcommands pick a domain here from the instance's custom domains, less the platform's
 * shop domains, by flag or prompt, reach the instance's outpost through the configured channel,
 * and print the DNS records an answer carries as one table.
 */
#include "internal/command/mail/mail_config.h"

#include "internal/command/kit/prompt_flags.h"
#include "internal/command/kit/shop_domains.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/ui/prompts.h"

namespace orvo::command::mailcmd {

std::vector<std::string> SelectableDomains(const Config& config, const Instance& instance) {
  return kit::CustomDomainNames(config, instance.custom_domains());
}

std::optional<std::string> ChooseDomain(cli::Context& ctx, const Instance& instance) {
  std::vector<std::string> domains = SelectableDomains(*ConfigFrom(ctx.values), instance);
  if (domains.empty()) {
    output::InfoBox(ctx.out, "No custom domains connected to this instance.");
    return std::nullopt;
  }
  // An empty list returns before this prompt, so the domain flag is not consulted then.
  return ui::SelectOneFlag(kit::PromptFlags(ctx), "domain", domains, "Select a domain");
}

std::shared_ptr<::grpc::Channel> MailOutpost(cli::Context& ctx, const Instance& instance) {
  return ConfigFrom(ctx.values)->Outpost(instance.outpost_id());
}

void WriteDnsRecords(std::ostream& out, const op::DNSRecord& spf, const op::DNSRecord& dmarc,
                     const google::protobuf::RepeatedPtrField<op::DNSRecord>& dkim) {
  output::ListTable table({"Description", "Record name", "Type", "TTL", "Value"});
  // Each row takes the record's fields in column order; an unset record gives empty text and a TTL
  // of 0.
  auto add = [&table](std::string description, const op::DNSRecord& record) {
    table.AddRow(
        {std::move(description), record.name(), record.type(), record.ttl(), record.value()});
  };
  add("SPF record", spf);
  add("DMARC record", dmarc);
  // DKIM rows are numbered from 1: two records read #1 and #2.
  for (int i = 0; i < dkim.size(); ++i) add("DKIM record #" + std::to_string(i + 1), dkim[i]);
  table.Write(out);
}

}  // namespace orvo::command::mailcmd
