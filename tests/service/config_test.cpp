// Reading the service configuration, and replacing a clear-text password by its hash.
#include <sys/stat.h>

#include "support/service_fixture.h"

namespace quillmere::testing {
namespace {

using nlohmann::ordered_json;

// base is the directory that relative paths such as agreement_file are resolved against. It
// defaults to "/".
ServiceConfig parse(const std::string& text, const fs::path& base = "/") {
  return parse_config(ordered_json::parse(text), base);
}

TEST(ConfigTest, ReadsEveryMember) {
  Sandbox sandbox;
  sandbox.write("terms.html", "<p>terms</p>");
  // The text includes a uint64 maximum, a negative timestamp and an unknown member. The unknown
  // member must be ignored, not rejected.
  ServiceConfig c = parse(R"({
    "server_name": "desk", "username": "me", "password": "pw", "last_password_change": -5,
    "port_https": 8443, "port_http": 8080, "drive_list": ["/a", "/b"],
    "hot_keys": [{"name": "default_page", "hot_key": "ctrl+alt+space", "param": "/search"}],
    "open_link_after_boot": false, "max_batch": 18446744073709551615,
    "hide_console_on_startup": true, "listen_address": "::1", "agreement_file": "terms.html",
    "token_ttl_seconds": 600, "login_free_attempts": 3, "login_lockout_seconds": 5,
    "login_lockout_max_seconds": 50, "max_body_bytes": 4096, "open_command": ["gio", "open"],
    "elevate_command": [], "locate_command": ["nautilus", "--select", "{path}"],
    "locate_fallback_command": [], "clipboard_command": ["wl-copy"], "action_wait_ms": 10,
    "icon_theme_dir": "/icons", "some_future_member": {"x": 1}
  })", sandbox.root());
  EXPECT_EQ(c.server_name, "desk");
  EXPECT_EQ(c.username, "me");
  EXPECT_EQ(c.password, "pw");
  EXPECT_EQ(c.last_password_change, -5);
  EXPECT_EQ(c.port_https, 8443);
  EXPECT_EQ(c.port_http, 8080);
  EXPECT_EQ(c.drive_list, (std::vector<std::string>{"/a", "/b"}));
  ASSERT_TRUE(c.hot_keys);
  ASSERT_EQ(c.hot_keys->size(), 1u);
  EXPECT_EQ(c.hot_keys->at(0).hot_key, "ctrl+alt+space");
  EXPECT_FALSE(c.open_link_after_boot);
  EXPECT_EQ(c.max_batch, 18446744073709551615ull);
  EXPECT_TRUE(c.hide_console_on_startup);
  EXPECT_EQ(c.listen_address, "::1");
  // The relative "terms.html" was resolved against the sandbox root, and the file's contents were
  // read in.
  EXPECT_EQ(c.agreement_html, "<p>terms</p>");
  EXPECT_EQ(c.token_ttl_seconds, 600);
  EXPECT_EQ(c.login_free_attempts, 3);
  EXPECT_EQ(c.login_lockout_seconds, 5);
  EXPECT_EQ(c.login_lockout_max_seconds, 50);
  EXPECT_EQ(c.max_body_bytes, 4096u);
  EXPECT_EQ(c.open_command, (std::vector<std::string>{"gio", "open"}));
  EXPECT_TRUE(c.elevate_command.empty());
  EXPECT_EQ(c.locate_command, (std::vector<std::string>{"nautilus", "--select", "{path}"}));
  EXPECT_TRUE(c.locate_fallback_command.empty());
  EXPECT_EQ(c.clipboard_command, std::vector<std::string>{"wl-copy"});
  EXPECT_EQ(c.action_wait_ms, 10);
  EXPECT_EQ(c.icon_theme_dir, "/icons");
}

TEST(ConfigTest, AbsentMembersKeepTheDefaults) {
  // An empty object leaves every member at its default_config value, including a non-empty
  // built-in agreement text.
  ServiceConfig c = parse("{}");
  ServiceConfig d = default_config();
  EXPECT_EQ(c.listen_address, "127.0.0.1");
  EXPECT_EQ(c.port_http, 80);
  EXPECT_FALSE(c.drive_list);
  EXPECT_TRUE(c.password.empty());
  EXPECT_EQ(c.open_command, std::vector<std::string>{"xdg-open"});
  EXPECT_EQ(c.elevate_command, std::vector<std::string>{"pkexec"});
  EXPECT_EQ(c.clipboard_command, d.clipboard_command);
  EXPECT_EQ(c.agreement_html, d.agreement_html);
  EXPECT_FALSE(c.agreement_html.empty());

  // A null drive_list means unset, the same as an absent one. An empty array counts as set and
  // gives an empty list.
  EXPECT_FALSE(parse(R"({"drive_list": null})").drive_list);
  EXPECT_EQ(parse(R"({"drive_list": []})").drive_list, std::vector<std::string>{});
}

struct BadCase {
  const char* text;
  // The error message must contain this text.
  const char* member;  // named in the error
};

class BadConfigTest : public ::testing::TestWithParam<BadCase> {};

// Only ConfigError is caught. Any other exception escapes and fails the test, and so does an
// accepted text, through FAIL.
TEST_P(BadConfigTest, IsRejectedNamingTheMember) {
  try {
    parse(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().member), std::string::npos) << e.what();
  }
}

// Rejected inputs include ports outside 0 to 65535 or not integers, a negative max_batch, and a
// timestamp just beyond the signed 64-bit range. Also rejected are wrongly typed members, a null
// username, mixed-type lists, a hot key without hot_key, an empty command list, a zero lifetime,
// an unreadable agreement file (named by its file name) and a top level that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Members, BadConfigTest,
    ::testing::Values(BadCase{R"({"port_http": 70000})", "port_http"},
                      BadCase{R"({"port_https": -1})", "port_https"},
                      BadCase{R"({"port_http": 80.5})", "port_http"},
                      BadCase{R"({"max_batch": -1})", "max_batch"},
                      BadCase{R"({"last_password_change": 9223372036854775808})", "last_password_change"},
                      BadCase{R"({"open_link_after_boot": "yes"})", "open_link_after_boot"},
                      BadCase{R"({"username": null})", "username"},
                      BadCase{R"({"drive_list": "/home"})", "drive_list"},
                      BadCase{R"({"drive_list": ["/a", 1]})", "drive_list"},
                      BadCase{R"({"hot_keys": [{"name": "default_page"}]})", "hot_keys"},
                      BadCase{R"({"open_command": []})", "open_command"},
                      BadCase{R"({"clipboard_command": "xclip"})", "clipboard_command"},
                      BadCase{R"({"token_ttl_seconds": 0})", "token_ttl_seconds"},
                      BadCase{R"({"agreement_file": "/nonexistent/terms.html"})", "terms.html"},
                      BadCase{R"(["server", "root"])", "object"}));

class PasswordFileTest : public ::testing::Test {
 protected:
  // Members in an order of their own, an unknown member and a number only uint64 holds.
  const std::string original_ = R"({
  "username": "me",
  "server_name": "desk",
  "password": "plain secret",
  "port_http": 0,
  "max_batch": 18446744073709551615,
  "future": {"nested": [1, 2.5, "x"], "flag": null},
  "hide_console_on_startup": true,
  "drive_list": ["/srv/a"]
})";
  Sandbox sandbox_;
  // Holds each line the code under test passes to the LogFn from log().
  std::vector<std::string> log_;
  // The lambda captures this, so the returned function must not outlive the fixture.
  LogFn log() {
    return [this](std::string_view line) { log_.emplace_back(line); };
  }
};

TEST_F(PasswordFileTest, ClearPasswordIsHashedAndTheFileRewrittenWhole) {
  fs::path file = sandbox_.write("config.json", original_);
  ::chmod(file.c_str(), 0640);

  // Loading hashes the clear password and rewrites the file in place.
  ServiceConfig config = load_service_config(file, log());
  EXPECT_TRUE(is_password_hash(config.password)) << config.password;
  EXPECT_TRUE(verify_password(config.password, "plain secret"));
  EXPECT_FALSE(verify_password(config.password, "plain secret "));

  std::string rewritten = read_file(file);
  EXPECT_EQ(rewritten.find("plain secret"), std::string::npos);
  ordered_json before = ordered_json::parse(original_);
  ordered_json after = ordered_json::parse(rewritten);
  EXPECT_EQ(after["password"], config.password);
  // Putting the original password back makes the rest comparable. Comparing dump() strings also
  // pins the order of members and how each number is written.
  after["password"] = before["password"];
  EXPECT_EQ(after, before);  // every other member, its value and its place unchanged
  EXPECT_EQ(after.dump(), before.dump());

  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The 07777 mask drops the file-type bits, so this checks that the rewrite kept the 0640
  // permissions set above.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sandbox_.root()))
    names.push_back(entry.path().filename().string());
  // The directory holds only config.json, so no temporary or backup file was left behind.
  EXPECT_EQ(names, std::vector<std::string>{"config.json"});  // no temporary file left
  ASSERT_EQ(log_.size(), 1u);
  // The single log line names argon2id and never the clear password.
  EXPECT_NE(log_[0].find("argon2id"), std::string::npos);
  EXPECT_EQ(log_[0].find("plain secret"), std::string::npos);
}

// A second load finds a hash, leaves the file byte-for-byte unchanged and logs nothing.
TEST_F(PasswordFileTest, HashedPasswordIsLeftAlone) {
  fs::path file = sandbox_.write("config.json", original_);
  ServiceConfig first = load_service_config(file, log());
  const std::string after_first = read_file(file);
  log_.clear();

  ServiceConfig second = load_service_config(file, log());
  EXPECT_EQ(second.password, first.password);
  EXPECT_EQ(read_file(file), after_first);
  EXPECT_TRUE(log_.empty());
}

// A missing file and malformed JSON both raise ConfigError. The malformed file is left exactly as
// written.
TEST_F(PasswordFileTest, UnreadableFilesAreErrors) {
  EXPECT_THROW(load_service_config(sandbox_.root() / "missing.json", log()), ConfigError);
  fs::path broken = sandbox_.write("broken.json", R"({"password": "pw",)");
  EXPECT_THROW(load_service_config(broken, log()), ConfigError);
  EXPECT_EQ(read_file(broken), R"({"password": "pw",)");
}

TEST_F(PasswordFileTest, RewrittenConfigurationSignsInWithTheOriginalPassword) {
  fs::path root = sandbox_.mkdir("root");
  ordered_json json = ordered_json::parse(original_);
  // drive_list is pointed at a directory that exists inside the sandbox.
  json["drive_list"] = {root.string()};
  fs::path file = sandbox_.write("config.json", json.dump());

  RunningService service(load_service_config(file, log()));
  auto client = service.client();
  auto res = client->Post("/api/login", R"({"username":"me","password":"plain secret"})",
                          "application/json");
  ASSERT_TRUE(res);
  // After the rewrite, sign-in still works with the original clear password.
  EXPECT_EQ(res->status, 200);
  res = client->Post("/api/login",
                     nlohmann::json{{"username", "me"}, {"password", ordered_json::parse(read_file(file))["password"]}}.dump(),
                     "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);  // the stored hash is not a password
}

}  // namespace
}  // namespace quillmere::testing
