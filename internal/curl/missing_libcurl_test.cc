// libcurl is opened on the first request, so a system without it fails only there: with one
// line that says what to install, not by an abort inside the gRPC layer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"

namespace orvo::testing_support {
namespace {

// Where this system's loader finds libcurl.so.4.
std::string LibcurlPath() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(std::string("libcurl: ") + dlerror());
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) throw std::runtime_error(dlerror());
  return map->l_name;
}

class MissingLibcurlTest : public OrvoTest {};

TEST_F(MissingLibcurlTest, TheFirstSignInSaysWhatToInstall) {
  StartPlatform(R"({"methods": {"/corvana.stellarch.common.HealthService/Check":
                   {"response": {"status": "OK"}}}})");
  // For this one run the library reads as an empty file, in a mount namespace of its own.
  const std::string empty = (home() / "empty").string();
  std::ofstream{empty};
  Env settings = platform().Settings();
  settings.merge(Env{{"ORVO_CLIENT_ID", kClientId},
                     {"ORVO_CLIENT_SECRET", kClientSecret},
                     {"ORVO_TOKEN_URL", "http://127.0.0.1:9/oauth2/token"}});
  // The settings go through env(1) after the mount: the shell would drop ORVO_ROOT-CA, whose
  // name is no shell variable's.
  const std::string hide = "mount --bind \"$1\" \"$2\" || exit 97; shift 2; exec \"$@\"";
  std::vector<std::string> argv = {
      "unshare", "--mount", "--propagation", "private",     "--", "/bin/sh", "-c",
      hide,      "sh",      empty,           LibcurlPath(), "env"};
  for (const auto& [name, value] : settings) argv.push_back(name + "=" + value.value_or(""));
  for (const char* word : {"timeout", "120", ORVO_BINARY, "info"}) argv.push_back(word);
  Result r = RunProgram(argv, {.env = {{"HOME", home().path().string()}}});
  ASSERT_NE(r.status, 97) << "cannot hide libcurl (needs root for a mount namespace): " << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_TRUE(r.err.starts_with("Error: ")) << r.err;
  EXPECT_NE(r.err.find("load libcurl: "), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(": install libcurl4\n")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_EQ(platform().Methods(), std::vector<std::string>{}) << "no call without a token";
}

}  // namespace
}  // namespace orvo::testing_support
