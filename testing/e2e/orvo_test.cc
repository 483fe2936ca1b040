/*
 * Every orvo command line goes through Bounded, which wraps it in timeout and, when a directory is
 * named, in env -C. Every fixture run goes through Options, which asks for a clean environment
 * with HOME set to the scratch home. The platform and the sign-in peer are held by unique pointers
 * that the Start methods replace. ClientCredentials, BrowserSignIn and Operator add the platform's
 * settings only if a platform is running when they are called, so a test must start the platform
 * before it builds such an environment itself.
 */
#include "testing/e2e/orvo_test.h"

#include <limits>
#include <stdexcept>

namespace orvo::testing_support {
namespace {

// The sign-in waits without a time limit of its own. In the foreground, timeout passes a signal
// the test sends on to orvo alone; otherwise it sends it to orvo and again to its group, and orvo
// gets the one stop twice. `dir`, when given, is where it runs.
std::vector<std::string> Bounded(const std::vector<std::string>& args,
                                 const std::filesystem::path& dir = {}) {
  std::vector<std::string> argv;
  // With a directory, env changes into it and then runs timeout; without one, argv starts at
  // timeout itself.
  if (!dir.empty()) argv = {"/usr/bin/env", "-C", dir.string()};
  // After 120 s timeout sends its signal, then kills orvo 5 s later if it is still running.
  for (const char* word :
       {"/usr/bin/timeout", "--foreground", "--kill-after=5", "120", ORVO_BINARY})
    argv.push_back(word);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

Result RunOrvo(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(Bounded(args), options);
}

std::vector<std::string> OrvoTest::Bounded(const std::vector<std::string>& args) const {
  return testing_support::Bounded(args, working_dir_);
}

FakePlatform& OrvoTest::StartPlatform(std::string_view scenario_json) {
  // The old program is ended before the new one starts, so two never run at once.
  platform_.reset();
  platform_ = std::make_unique<FakePlatform>(scenario_json);
  return *platform_;
}

FakePlatform& OrvoTest::platform() {
  if (!platform_) throw std::logic_error("no fake platform: StartPlatform first");
  return *platform_;
}

SigninPeer& OrvoTest::StartPeer(const std::vector<std::string>& flags) {
  peer_.reset();
  peer_ = std::make_unique<SigninPeer>(flags);
  return *peer_;
}

// Starts the default peer on first use, so IssuedToken and the sign-in settings always have a
// peer.
SigninPeer& OrvoTest::peer() { return peer_ ? *peer_ : StartPeer(); }

std::string OrvoTest::IssuedToken() {
  std::vector<nlohmann::json> answers = peer().Answers();
  if (answers.empty()) throw std::logic_error("the sign-in peer issued no token");
  return answers.back()["answer"]["access_token"];
}

std::filesystem::path OrvoTest::StateFile() const {
  return home_ / ".local/state/orvo/auth_v2.yml";
}

Env OrvoTest::ClientCredentials() {
  return WithPlatform({{"ORVO_CLIENT_ID", kClientId},
                       {"ORVO_CLIENT_SECRET", kClientSecret},
                       {"ORVO_TOKEN_URL", peer().token_url()}});
}

Env OrvoTest::BrowserSignIn(const auth::StoredToken& stored) {
  StoreSignIn(stored);
  return WithPlatform(
      {{"ORVO_SIGNIN-ORIGIN", peer().origin()}, {"PATH", (home_ / "no-browser").string()}});
}

Env OrvoTest::Operator() {
  // An expiry at the largest int64_t never passes, so orvo never has to refresh the token at a
  // peer.
  StoreSignIn({.access_token = "operator-token", .expiry = std::numeric_limits<int64_t>::max()});
  // PATH names only a directory under the scratch home, so no program from the test's own PATH is
  // found.
  return WithPlatform({{"PATH", (home_ / "no-browser").string()}});
}

void OrvoTest::StoreSignIn(const auth::StoredToken& stored) {
  std::filesystem::create_directories(StateFile().parent_path());
  auth::WriteStateFile(StateFile(), stored);
}

Env OrvoTest::WithPlatform(Env env) {
  // merge keeps keys that are already present, so settings the caller passed win over the
  // platform's.
  if (platform_) env.merge(platform_->Settings());
  return env;
}

RunOptions OrvoTest::Options(const Env& env, const std::string& stdin_text) const {
  RunOptions options{.env = env, .clean_env = true, .stdin_text = stdin_text};
  // Set last, so it replaces any HOME in `env`.
  options.env["HOME"] = home_.path().string();
  return options;
}

Result OrvoTest::Orvo(const std::vector<std::string>& args, const Env& env,
                      const std::string& stdin_text) {
  return RunProgram(Bounded(args), Options(env, stdin_text));
}

Result OrvoTest::Run(const std::vector<std::string>& args, const Env& extra,
                     const std::string& stdin_text) {
  std::vector<std::string> argv = command_;
  argv.insert(argv.end(), args.begin(), args.end());
  Env env = extra;
  // Because merge keeps existing keys, `extra` overrides Settings(); for example, a PATH in
  // `extra` beats the one from Operator().
  env.merge(Settings());
  return Orvo(argv, env, stdin_text);
}

std::unique_ptr<BackgroundProcess> OrvoTest::StartOrvo(const std::vector<std::string>& args,
                                                       const Env& env) {
  return std::make_unique<BackgroundProcess>(Bounded(args), Options(env));
}

std::unique_ptr<OrvoPane> OrvoTest::StartOrvoInPane(const std::vector<std::string>& args,
                                                    const Env& env) {
  // Only the environment is passed on. The pane builds its own timeout and env -i command, so
  // working_dir_ is not applied there.
  return std::make_unique<OrvoPane>(args, Options(env).env);
}

}  // namespace orvo::testing_support
