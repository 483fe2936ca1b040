// What sets the three cluster families apart: their picker, their outpost service with its
// messages, and their texts. The commands are one algorithm over these traits.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "internal/cli/command.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "sdk/api/outpost/v202307/cache.grpc.pb.h"
#include "sdk/api/outpost/v202307/database.grpc.pb.h"
#include "sdk/api/outpost/v202307/opensearch.grpc.pb.h"
#include "sdk/api/search/cache/cache.pb.h"
#include "sdk/api/search/database/database.pb.h"
#include "sdk/api/search/opensearch/opensearch.pb.h"

namespace orvo::command::clustercmd {

namespace op = ::corvana::stellarch::v202307;
namespace search = ::corvana::stellarch::search;

struct DatabaseCluster {
  using Service = op::DatabaseService;
  using GetRequest = op::DatabaseServiceGetRequest;
  using GetResponse = op::DatabaseServiceGetResponse;
  using RefreshRequest = op::DatabaseServiceRefreshRequest;
  using SetCapacityRequest = op::DatabaseServiceSetCapacityRequest;
  using EnableMaintenanceRequest = op::DatabaseServiceEnableMaintenanceRequest;
  using DisableMaintenanceRequest = op::DatabaseServiceDisableMaintenanceRequest;
  using SetTagsRequest = op::DatabaseServiceSetTagsRequest;

  static constexpr std::string_view kNoun = "database";
  static constexpr std::string_view kTagsTitle = "Select tags for the cluster:";
  // The cache family answers from the search record and addresses the picked identifier; the
  // others ask their outpost first and address the identifier it answers with.
  static constexpr bool kCapacityFromSearch = false;
  static constexpr bool kTagsOnPickedId = false;

  static std::shared_ptr<search::database::Database> Pick(Config& config, cli::Context& ctx) {
    return picker::DatabaseFlag(config, ctx, "id");
  }
  static const op::Database& Cluster(const GetResponse& answer) { return answer.database(); }
  static std::vector<std::string> TagOptions() { return {"developer-sandbox", "general-purpose"}; }
  static void PrintRefreshed(std::ostream& out);
};

struct CacheCluster {
  using Service = op::CacheService;
  using GetRequest = op::CacheServiceGetRequest;
  using GetResponse = op::CacheServiceGetResponse;
  using RefreshRequest = op::CacheServiceRefreshRequest;
  using SetCapacityRequest = op::CacheServiceSetCapacityRequest;
  using EnableMaintenanceRequest = op::CacheServiceEnableMaintenanceRequest;
  using DisableMaintenanceRequest = op::CacheServiceDisableMaintenanceRequest;
  using SetTagsRequest = op::CacheServiceSetTagsRequest;

  static constexpr std::string_view kNoun = "cache";
  static constexpr std::string_view kTagsTitle = "Select tags for the cache:";
  static constexpr bool kCapacityFromSearch = true;
  static constexpr bool kTagsOnPickedId = true;

  static std::shared_ptr<search::cache::Cache> Pick(Config& config, cli::Context& ctx) {
    return picker::CacheFlag(config, ctx, "id");
  }
  static const op::Cache& Cluster(const GetResponse& answer) { return answer.cache(); }
  static std::vector<std::string> TagOptions() { return {"developer-sandbox", "general-purpose"}; }
  static void PrintRefreshed(std::ostream& out);
};

struct OpensearchCluster {
  using Service = op::OpensearchService;
  using GetRequest = op::OpensearchServiceGetRequest;
  using GetResponse = op::OpensearchServiceGetResponse;
  using RefreshRequest = op::OpensearchServiceRefreshRequest;
  using SetCapacityRequest = op::OpensearchServiceSetCapacityRequest;
  using EnableMaintenanceRequest = op::OpensearchServiceEnableMaintenanceRequest;
  using DisableMaintenanceRequest = op::OpensearchServiceDisableMaintenanceRequest;
  using SetTagsRequest = op::OpensearchServiceSetTagsRequest;

  static constexpr std::string_view kNoun = "opensearch";
  static constexpr std::string_view kTagsTitle = "Select tags for the opensearch:";
  static constexpr bool kCapacityFromSearch = false;
  static constexpr bool kTagsOnPickedId = true;

  static std::shared_ptr<search::opensearch::Opensearch> Pick(Config& config, cli::Context& ctx) {
    return picker::OpensearchFlag(config, ctx, "id");
  }
  static const op::Opensearch& Cluster(const GetResponse& answer) { return answer.opensearch(); }
  static std::vector<std::string> TagOptions() { return {"general-purpose"}; }
  static void PrintRefreshed(std::ostream& out);
};

// A cluster is in maintenance while its record carries a valid time that is not the zero
// instant 0001-01-01T00:00:00Z.
bool InMaintenance(const google::protobuf::Timestamp& time);

// The command's text flag `id`, "ID of the <noun>".
template <class Kind>
void AddIdFlag(cli::Command& command) {
  command.Flags().String("id", "", "", "ID of the " + std::string(Kind::kNoun));
}

// The kind's service stub on the connection of `outpost_id`.
template <class Kind>
std::unique_ptr<typename Kind::Service::Stub> OutpostStub(Config& config,
                                                          const std::string& outpost_id);

// The cluster's record as its outpost answers `Get` for `id` (empty when it has none).
template <class Kind>
typename Kind::GetResponse GetCluster(typename Kind::Service::Stub& stub, const std::string& id);

}  // namespace orvo::command::clustercmd
