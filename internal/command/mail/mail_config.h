// What the mail configuration commands share: the instance's outpost, the choice of one of its
// own domains and the table of the DNS records a domain needs.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "internal/cli/command.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "sdk/api/outpost/v202307/mail.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::mailcmd {

namespace op = ::corvana::stellarch::v202307;
using Instance = picker::search::instance::Instance;

// The instance's custom domains in record order, without the platform's own shop domains.
std::vector<std::string> SelectableDomains(const Config& config, const Instance& instance);

// One of the selectable domains, chosen with the flag `domain` or a list. With none, prints the
// notice "No custom domains connected to this instance." and gives nothing.
std::optional<std::string> ChooseDomain(cli::Context& ctx, const Instance& instance);

// The connection to the instance's outpost, whose MailService holds its mail configuration.
std::shared_ptr<::grpc::Channel> MailOutpost(cli::Context& ctx, const Instance& instance);

// The SPF and DMARC rows (also when absent, then empty), then one row per DKIM record.
void WriteDnsRecords(std::ostream& out, const op::DNSRecord& spf, const op::DNSRecord& dmarc,
                     const google::protobuf::RepeatedPtrField<op::DNSRecord>& dkim);

}  // namespace orvo::command::mailcmd
