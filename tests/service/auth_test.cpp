// Sign-in, the session-token check, sign-in throttling and CORS, through a real HTTP client.
#include "support/service_fixture.h"

namespace quillmere::testing {
namespace {

using nlohmann::json;

// /api/ver and /api/agreement answer without any Authorization header.
TEST_F(ServiceTest, VersionAndAgreementNeedNoToken) {
  config().agreement_html = "<p>Terms of <b>use</b></p>";
  // Each test that edits config() calls restart() before sending requests so the service runs with
  // the new settings.
  restart();
  auto ver = client().Get("/api/ver");
  ASSERT_TRUE(ver);
  EXPECT_EQ(ver->status, 200);
  EXPECT_FALSE(json_of(ver).at("ver").get<std::string>().empty());
  // JSON answers name the utf-8 charset explicitly.
  EXPECT_EQ(ver->get_header_value("Content-Type"), "application/json; charset=utf-8");

  auto agreement = client().Get("/api/agreement");
  ASSERT_TRUE(agreement);
  EXPECT_EQ(agreement->status, 200);
  EXPECT_EQ(json_of(agreement).at("agreement"), "<p>Terms of <b>use</b></p>");
}

struct LoginCase {
  const char* label;
  json body;
  int status;
};

class LoginTest : public ServiceTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, AnswersByCredentials) {
  const LoginCase& c = GetParam();
  auto res = client().Post("/api/login", c.body.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status) << res->body;
  json answer = json_of(res);
  if (c.status == 200) {
    std::string token = answer.at("access_token");
    // A success gives a 64-character token. find_first_not_of returning npos proves it holds only
    // lowercase hexadecimal digits.
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  } else {
    // Every refusal carries an error string and never a token.
    EXPECT_TRUE(answer.at("error").is_string()) << res->body;
    EXPECT_FALSE(answer.contains("access_token"));
  }
}

// Credentials that are well formed but don't match exactly get 401. That includes a prefix of the
// user name, a trailing space, or an empty password. A body with the password missing or a
// non-string username gets 400.
INSTANTIATE_TEST_SUITE_P(
    Credentials, LoginTest,
    ::testing::Values(
        LoginCase{"right", {{"username", kTestUser}, {"password", kTestPassword}}, 200},
        LoginCase{"wrong_password", {{"username", kTestUser}, {"password", "wrong"}}, 401},
        LoginCase{"wrong_user", {{"username", "root"}, {"password", kTestPassword}}, 401},
        LoginCase{"user_prefix", {{"username", "test"}, {"password", kTestPassword}}, 401},
        LoginCase{"password_with_space",
                  {{"username", kTestUser}, {"password", std::string(kTestPassword) + " "}}, 401},
        LoginCase{"empty_password", {{"username", kTestUser}, {"password", ""}}, 401},
        LoginCase{"missing_password", {{"username", kTestUser}}, 400},
        LoginCase{"number_user", {{"username", 7}, {"password", kTestPassword}}, 400}),
    [](const auto& info) { return info.param.label; });

TEST_F(ServiceTest, EachSignInGetsItsOwnToken) {
  std::string first = login();
  std::string second = login();
  // Tokens from separate sign-ins differ. The first one still works after the second is issued, so
  // a new token does not replace an older one.
  EXPECT_NE(first, second);
  auto res = client().Post("/api/icons_vec", auth(first), R"({"paths":[]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// An empty configured password refuses every sign-in, including one whose supplied password is
// also empty.
TEST_F(ServiceTest, NoConfiguredPasswordRefusesEverySignIn) {
  config().password = "";
  restart();
  for (const char* password : {"", kTestPassword}) {
    auto res = client().Post("/api/login", json{{"username", kTestUser}, {"password", password}}.dump(),
                             "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
  }
}

// Every endpoint behind the token, reached with a missing, unknown or expired token.
struct Endpoint {
  const char* method;
  const char* path;
  // Set to null for GET requests, which send no body.
  const char* body;
};
const Endpoint kProtected[] = {
    {"POST", "/api/search", R"({"search_content":"a"})"},
    {"POST", "/api/openfile", R"({"path":"/tmp"})"},
    {"GET", "/api/locate/?path=%2Ftmp", nullptr},
    {"POST", "/api/clipboard", R"({"files":["/tmp"],"operation":1})"},
    {"POST", "/api/icons_vec", R"({"paths":["/tmp"],"size":32})"},
    {"GET", "/api/download/%2Ftmp%2Fx", nullptr},
    {"GET", "/api/get_config", nullptr},
};

TEST_F(ServiceTest, ProtectedEndpointsRefuseMissingWrongAndExpiredTokens) {
  // With a 60 s lifetime, expired is issued at t=0 and valid at t=30. The checks run at t=61, when
  // expired is 61 s old and valid is 31 s old.
  config().token_ttl_seconds = 60;
  restart();
  const std::string expired = login();
  clock_.advance(std::chrono::seconds(30));
  const std::string valid = login();
  clock_.advance(std::chrono::seconds(31));  // 61 s after the first sign-in, 31 s after the second
  // The forged token has the right length and alphabet but was never issued, so its format alone
  // cannot get it refused.
  const std::string forged(64, 'a');

  auto send = [&](const Endpoint& e, const httplib::Headers& headers) {
    return std::string(e.method) == "GET"
               ? client().Get(e.path, headers)
               : client().Post(e.path, headers, e.body, "application/json");
  };
  for (const Endpoint& e : kProtected) {
    // The bearer_word case sends the valid token with the word Bearer in front and expects a
    // refusal, so the service takes only the bare token.
    for (const auto& [label, headers] :
         std::vector<std::pair<std::string, httplib::Headers>>{
             {"missing", {}}, {"forged", auth(forged)}, {"expired", auth(expired)},
             {"bearer_word", auth("Bearer " + valid)}}) {
      auto res = send(e, headers);
      ASSERT_TRUE(res) << e.path;
      EXPECT_EQ(res->status, 401) << e.path << " with " << label << " token";
      EXPECT_TRUE(json_of(res).at("error").is_string()) << e.path;
    }
    auto res = send(e, auth(valid));
    ASSERT_TRUE(res) << e.path;
    // Only "not 401" is required, because a request with a good token may still fail for reasons
    // other than auth.
    EXPECT_NE(res->status, 401) << e.path << ": " << res->body;
  }
}

// A token in the query string is accepted for /api/download and refused with 401 for /api/locate.
TEST_F(ServiceTest, TokenInTheQueryIsTakenOnlyForDownloads) {
  sandbox_.write("root/a.txt", "abc");
  const std::string token = login();
  // encode_query_param percent-encodes the whole path, slashes included, so it travels as the
  // single segment after /api/download/.
  auto download = client().Get("/api/download/" +
                               httplib::detail::encode_query_param((root_ / "a.txt").string()) +
                               "?Authorization=" + token);
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(download->body, "abc");

  auto locate = client().Get("/api/locate/?path=" +
                             httplib::detail::encode_query_param((root_ / "a.txt").string()) +
                             "&Authorization=" + token);
  ASSERT_TRUE(locate);
  EXPECT_EQ(locate->status, 401);
}

TEST_F(ServiceTest, RepeatedFailedSignInsLockTheAddressOut) {
  // With 2 free attempts, failures one and two are plain 401s and the third starts a 30 s
  // lock-out.
  config().login_free_attempts = 2;
  config().login_lockout_seconds = 30;
  restart();
  auto attempt = [&](const char* password) {
    auto res = client().Post("/api/login", json{{"username", kTestUser}, {"password", password}}.dump(),
                             "application/json");
    return res ? res->status : -1;
  };
  EXPECT_EQ(attempt("guess1"), 401);
  EXPECT_EQ(attempt("guess2"), 401);
  EXPECT_EQ(attempt("guess3"), 401);  // the third failure starts a 30 s lock-out

  auto locked = client().Post(
      "/api/login", json{{"username", kTestUser}, {"password", kTestPassword}}.dump(),
      "application/json");
  ASSERT_TRUE(locked);
  // Once locked, the correct password is refused with 429 as well.
  EXPECT_EQ(locked->status, 429);
  EXPECT_TRUE(json_of(locked).at("error").is_string());
  EXPECT_EQ(locked->get_header_value("Retry-After"), "30");

  // t=29 is still inside the 30 s lock. Two more seconds reach t=31, past it, and sign-in
  // succeeds.
  clock_.advance(std::chrono::seconds(29));
  EXPECT_EQ(attempt(kTestPassword), 429);
  clock_.advance(std::chrono::seconds(2));
  EXPECT_EQ(attempt(kTestPassword), 200);
  // A success clears the count: the next failure is an ordinary one.
  EXPECT_EQ(attempt("guess4"), 401);
  EXPECT_EQ(attempt(kTestPassword), 200);
}

TEST_F(ServiceTest, LockOutsGrowWithEachFurtherFailure) {
  // One free failure, then a 10 s lock. After 11 s the third failure locks again for 20 s, which
  // Retry-After reports.
  config().login_free_attempts = 1;
  config().login_lockout_seconds = 10;
  restart();
  auto attempt = [&](const char* password) {
    return client().Post("/api/login", json{{"username", kTestUser}, {"password", password}}.dump(),
                         "application/json");
  };
  EXPECT_EQ(attempt("x")->status, 401);
  EXPECT_EQ(attempt("x")->status, 401);  // locked for 10 s
  clock_.advance(std::chrono::seconds(11));
  EXPECT_EQ(attempt("x")->status, 401);  // locked for 20 s
  auto res = attempt(kTestPassword);
  EXPECT_EQ(res->status, 429);
  EXPECT_EQ(res->get_header_value("Retry-After"), "20");
}

// The preflight gets 204 even for unknown paths, echoes the Origin and lists the allowed methods.
TEST_F(ServiceTest, PreflightIsAnsweredForAnyPath) {
  for (const char* path : {"/api/search", "/api/download/%2Fa%20b", "/api/login", "/elsewhere"}) {
    httplib::Request req;
    req.method = "OPTIONS";
    req.path = path;
    req.headers = {{"Origin", "quillmere://app"},
                   {"Access-Control-Request-Method", "POST"},
                   {"Access-Control-Request-Headers", "authorization,x-proxy,content-type"}};
    auto res = client().send(req);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 204) << path;
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "quillmere://app");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "GET, POST, DELETE");
    std::string allowed = res->get_header_value("Access-Control-Allow-Headers");
    for (const char* header : {"Authorization", "x-proxy", "Content-Type"})
      EXPECT_NE(allowed.find(header), std::string::npos) << header;
  }
}

// CORS headers appear on answers with statuses 200, 401, 400 and 404. The Origin is echoed when
// one is sent, and "*" is used when none is.
TEST_F(ServiceTest, EveryAnswerCarriesCorsHeaders) {
  httplib::Headers origin{{"Origin", "http://localhost:5173"}};
  std::vector<httplib::Result> answers;
  answers.push_back(client().Get("/api/ver", origin));                          // 200
  answers.push_back(client().Post("/api/search", origin, "{}", "application/json"));  // 401
  answers.push_back(client().Post("/api/login", origin, "{", "application/json"));    // 400
  answers.push_back(client().Get("/nowhere", origin));                          // 404
  for (auto& res : answers) {
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173")
        << res->status;
  }
  auto without_origin = client().Get("/api/ver");
  ASSERT_TRUE(without_origin);
  EXPECT_EQ(without_origin->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST_F(ServiceTest, SecretsNeverReachTheLog) {
  // The file name holds a newline followed by text shaped like a request entry, so it tests
  // whether a logged path could split one entry into two lines.
  sandbox_.write("root/a\nGET fake 200.txt", "x");
  client().Post("/api/login", json{{"username", kTestUser}, {"password", "s3cret-guess"}}.dump(),
                "application/json");
  const std::string token = login();
  auto res = client().Get("/api/download/" +
                          httplib::detail::encode_query_param((root_ / "a\nGET fake 200.txt").string()) +
                          "?Authorization=" + token);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const auto lines = service_->log_lines();
  // Three requests were made: the failed sign-in, the login() sign-in and the download.
  EXPECT_GE(lines.size(), 3u);  // one line per request at least
  for (const auto& line : lines) {
    // The wrong guess, the configured password and the token (sent in the query string) must each
    // be absent from every line.
    for (const std::string& secret : {std::string("s3cret-guess"), std::string(kTestPassword), token})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace quillmere::testing
