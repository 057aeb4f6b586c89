/*
 * Exercises Host over a recording FakeShell and FakeSecretStore, with config.json placed in a
 * Sandbox whose root is the working directory. The start() cases check what set-up installs and
 * logs, and that a tray failure stops it before the hot keys and the close handler. Page commands
 * are driven either straight through handle_command or through the handler that start() installed,
 * and each must be answered exactly once without secret values reaching the log. The
 * exit_for_relaunch cases cover an exit request that is delivered and one that cannot be.
 */
#include <gtest/gtest.h>

#include "app.h"
#include "fake_shell.h"
#include "sandbox.h"

namespace quillmere {
namespace {

using testing::FakeSecretStore;
using testing::FakeShell;
using testing::Sandbox;
using Lines = std::vector<std::string>;

// A host over fakes, reading config.json from a sandbox as its working directory.
class HostTest : public ::testing::Test {
 protected:
  Host make_host() {
    // The sandbox root serves as the working directory and the executable path lies beneath it, so
    // a config.json written at the root is the one found.
    HostInputs inputs{{"quillmere"}, sandbox.root(), sandbox.root() / "bin/quillmere"};
    return Host(shell, secrets, inputs, config, last);
  }
  void write_config(const std::string& hot_keys) {
    // Every member the loader requires is filled with a placeholder, so only hot_keys varies; it
    // is spliced in as raw text and must itself be valid JSON.
    sandbox.write("config.json", R"({"server_name":"s","username":"u","password":"p","last_password_change":0,)"
                                 R"("port_https":1,"port_http":2,"open_link_after_boot":true,"max_batch":3,)"
                                 R"("hot_keys":)" + hot_keys + "}");
  }

  Sandbox sandbox;
  FakeShell shell;
  FakeSecretStore secrets;
  ConfigCell config;
  LastHotKey last;
};

TEST_F(HostTest, StartWithoutConfigBuildsTrayAndCloseHandler) {
  Host host = make_host();
  EXPECT_EQ(host.start(), 0);
  // Without config.json the defaults carry no hot keys, so registration is skipped with its own
  // line, yet the tray and all handlers are still installed.
  EXPECT_EQ(shell.lines, (Lines{"config.json not found, using default config",
                                "No hotkeys configured, skipping hotkey registration"}));
  EXPECT_TRUE(shell.tray.has_value());
  EXPECT_TRUE(shell.main->close_handler);
  EXPECT_TRUE(shell.command_handler);
  EXPECT_TRUE(shell.shortcut_handler);
}

TEST_F(HostTest, TrayFailureStopsSetUpBeforeHotKeys) {
  write_config(R"([{"name":"default_page","hot_key":"ctrl+alt+a","param":"http://localhost/search"}])");
  // The fake reports this text as the build_tray error, and start() logs it with the prefix below
  // and returns 1.
  shell.tray_error = "cannot create the status icon";
  Host host = make_host();
  EXPECT_EQ(host.start(), 1);
  EXPECT_EQ(shell.lines, Lines{"Failed to setup app: cannot create the status icon"});
  // Empty registrations and no close handler show that set-up stopped at the tray.
  EXPECT_TRUE(shell.registered.empty());
  EXPECT_FALSE(shell.main->close_handler);
}

TEST_F(HostTest, ConfiguredHotKeysAreRegisteredAndPressesNavigate) {
  write_config(R"([{"name":"default_page","hot_key":"ctrl+alt+a","param":"http://localhost:1420/search"}])");
  Host host = make_host();
  ASSERT_EQ(host.start(), 0);
  EXPECT_EQ(shell.lines, Lines{"Successfully registered hotkey: ctrl+alt+a"});
  ASSERT_EQ(shell.registered.size(), 1u);

  shell.shortcut_handler(shell.registered[0].first, KeyState::kPressed);
  EXPECT_EQ(shell.event_texts(), (Lines{"navigate \"/search\"", "trigger-text-select \"\""}));
  // A second press of the same shortcut hides the main window instead and leaves no last hot key
  // recorded.
  shell.shortcut_handler(shell.registered[0].first, KeyState::kPressed);
  EXPECT_FALSE(shell.main->visible);
  EXPECT_EQ(last.value(), std::nullopt);
}

TEST_F(HostTest, SetUpWithoutMainWindowSucceeds) {
  write_config("[]");
  // An explicit empty hot_keys list logs nothing, unlike the missing config above, and a missing
  // main window does not make set-up fail.
  shell.main.reset();
  Host host = make_host();
  EXPECT_EQ(host.start(), 0);
  EXPECT_TRUE(shell.lines.empty());
}

// One page command with the secret entries before it, an optional failure the fake store reports,
// the expected reply and the entries after it.
struct CommandCase {
  const char* label;
  const char* name;
  const char* args;
  std::map<std::string, std::string> before;
  std::optional<std::string> store_failure;
  bool ok;
  std::string json;
  std::map<std::string, std::string> after;
};

class Command : public HostTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Command, IsAnsweredOnceAndNeverLogsSecrets) {
  const CommandCase& c = GetParam();
  // The host is built without start(), so handle_command is called directly and no set-up lines
  // enter the log.
  secrets.entries = c.before;
  secrets.failure = c.store_failure;
  Host host = make_host();
  std::vector<CommandResult> replies;
  host.handle_command(c.name, c.args, [&](CommandResult result) { replies.push_back(result); });
  // The reply is counted right after the call, so these cases rely on the fake store completing
  // each call before it returns.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].ok, c.ok);
  EXPECT_EQ(replies[0].json, c.json);
  EXPECT_EQ(secrets.entries, c.after);
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_TRUE(shell.exit_requests.empty());
}

// The value contains a quote, so the get case also checks that the reply escapes it as a JSON
// string.
const std::map<std::string, std::string> kToken = {{"access_token", "t0k\"en"}};
const std::string kNameMissing = "expected a text member \"name\"";

// The argument order inside the JSON does not matter (set_replaces), arguments that do not parse
// give the same error as a missing name, and a store failure becomes the reply's error text with
// no prefix.
INSTANTIATE_TEST_SUITE_P(
    Host, Command,
    ::testing::Values(
        CommandCase{"unknown_name", "open_devtools", "{}", {}, {}, false, "Unknown command: open_devtools", {}},
        CommandCase{"get_present", "secret_get", R"({"name":"access_token"})", kToken, {}, true, R"("t0k\"en")", kToken},
        CommandCase{"get_absent", "secret_get", R"({"name":"access_token"})", {}, {}, true, "null", {}},
        CommandCase{"set_stores", "secret_set", R"({"name":"srv","value":"pa ss"})", kToken, {}, true, "null",
                    {{"access_token", "t0k\"en"}, {"srv", "pa ss"}}},
        CommandCase{"set_replaces", "secret_set", R"({"value":"new","name":"access_token"})", kToken, {}, true,
                    "null", {{"access_token", "new"}}},
        CommandCase{"delete_removes", "secret_delete", R"({"name":"access_token"})", kToken, {}, true, "null", {}},
        CommandCase{"get_without_name", "secret_get", "{}", kToken, {}, false,
                    "Invalid arguments for secret_get: " + kNameMissing, kToken},
        CommandCase{"get_name_not_text", "secret_get", R"({"name":7})", kToken, {}, false,
                    "Invalid arguments for secret_get: " + kNameMissing, kToken},
        CommandCase{"arguments_not_json", "secret_delete", "{name", kToken, {}, false,
                    "Invalid arguments for secret_delete: " + kNameMissing, kToken},
        CommandCase{"set_without_value", "secret_set", R"({"name":"access_token"})", kToken, {}, false,
                    "Invalid arguments for secret_set: expected a text member \"value\"", kToken},
        CommandCase{"store_failure_is_the_error", "secret_get", R"({"name":"access_token"})", kToken,
                    "the keyring is locked", false, "the keyring is locked", kToken},
        CommandCase{"set_failure_is_the_error", "secret_set", R"({"name":"a","value":"b"})", {},
                    "the keyring is locked", false, "the keyring is locked", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostTest, SecretsRoundTripThroughTheInstalledHandler) {
  Host host = make_host();
  ASSERT_EQ(host.start(), 0);
  std::vector<CommandResult> replies;
  auto reply = [&](CommandResult result) { replies.push_back(result); };
  shell.command_handler("secret_set", R"({"name":"access_token","value":"s\u00e9cret"})", reply);
  shell.command_handler("secret_get", R"({"name":"access_token"})", reply);
  shell.command_handler("secret_delete", R"({"name":"access_token"})", reply);
  shell.command_handler("secret_get", R"({"name":"access_token"})", reply);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[1].json, "\"s\xC3\xA9" "cret\"");
  EXPECT_EQ(replies[3].json, "null");
  // "cret" is part of the secret, so no log line may contain even that fragment.
  for (const std::string& line : shell.lines) EXPECT_EQ(line.find("cret"), std::string::npos) << line;
}

TEST_F(HostTest, ExitForRelaunchRequestsExitAndTerminatesFromItsOwnThread) {
  Host host = make_host();
  std::vector<CommandResult> replies;
  // Called without start(); the reply must still arrive before the process is ended.
  host.handle_command("exit_for_relaunch", "{}", [&](CommandResult result) { replies.push_back(result); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].json, "null");
  EXPECT_EQ(shell.lines, Lines{"exit_for_relaunch invoked"});
  // Each pair is a terminate status and a flag the fake records: false here, where the safety
  // thread ends the process, and true below, where terminate runs at once.
  EXPECT_EQ(shell.exit_requests, std::vector<int>{0});
  // The safety thread ends the process with status 0 whatever the event loop does.
  EXPECT_EQ(shell.wait_for_terminate(1), (std::vector<std::pair<int, bool>>{{0, false}}));
}

TEST_F(HostTest, ExitForRelaunchTerminatesAtOnceWhenTheExitCannotBeDelivered) {
  shell.exit_delivered = false;
  Host host = make_host();
  bool replied = false;
  // The fake's terminate throws testing::Terminated so that its no-return call can be observed;
  // because of it the reply is never sent.
  EXPECT_THROW(host.handle_command("exit_for_relaunch", "{}", [&](CommandResult) { replied = true; }),
               testing::Terminated);
  EXPECT_EQ(shell.wait_for_terminate(1), (std::vector<std::pair<int, bool>>{{0, true}}));
  EXPECT_EQ(shell.lines, Lines{"exit_for_relaunch invoked"});
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace quillmere
