// Request handling shared by every endpoint: bodies that are not JSON objects, bodies too
// large, unknown paths, the search hand-off and the catch-all error answer.
#include <zlib.h>

#include <atomic>

#include "files/command.h"
#include "support/service_fixture.h"

namespace quillmere::testing {
namespace {

using nlohmann::json;

// Every endpoint that reads a JSON body; each one must answer malformed and oversized bodies in
// the same way.
const char* kJsonEndpoints[] = {"/api/login", "/api/search", "/api/openfile", "/api/clipboard",
                                "/api/icons_vec"};

TEST_F(ServiceTest, BodiesThatAreNotJsonObjectsAreBadRequests) {
  const std::string token = login();
  for (const char* endpoint : kJsonEndpoints) {
    // Empty, truncated, invalid-value, array, string, number and null bodies are all refused, as
    // is a valid object followed by trailing text: only a single whole JSON object is accepted.
    for (const char* body : {"", "{", "{\"path\": }", "[1, 2]", "\"text\"", "42", "null",
                             "{\"a\":1} trailing"}) {
      auto res = client().Post(endpoint, auth(token), body, "application/json");
      ASSERT_TRUE(res) << endpoint;
      EXPECT_EQ(res->status, 400) << endpoint << " <- " << body;
      EXPECT_TRUE(json_of(res).at("error").is_string()) << endpoint << " <- " << body;
    }
  }
}

TEST_F(ServiceTest, OversizedBodiesAreRefused) {
  // A 64 KiB limit, which takes effect only after the restart below.
  config().max_body_bytes = 64 * 1024;
  restart();
  const std::string token = login();
  // A 100 KiB username exceeds the limit, so each endpoint, login included, must refuse with 413
  // before it looks at the token or the fields.
  const std::string big = json{{"username", std::string(100 * 1024, 'x')}, {"password", "p"}}.dump();
  for (const char* endpoint : kJsonEndpoints) {
    auto res = client().Post(endpoint, auth(token), big, "application/json");
    ASSERT_TRUE(res) << endpoint;
    EXPECT_EQ(res->status, 413) << endpoint;
    EXPECT_TRUE(json_of(res).at("error").is_string()) << endpoint;
    // The CORS header is present even on a refused body.
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
  }
  // Just under the limit is read normally.
  auto res = client().Post("/api/login", json{{"username", std::string(60 * 1024, 'x')}, {"password", "p"}}.dump(),
                           "application/json");
  ASSERT_TRUE(res);
  // A 60 KiB username plus the other fields stays below 65536 bytes, so the body is parsed and the
  // unknown user gets 401 instead of 413.
  EXPECT_EQ(res->status, 401);
}

TEST_F(ServiceTest, UnknownPathsAndMethodsAnswerJson) {
  const std::string token = login();
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  // A GET on /api/login, a POST on /api/ver and a DELETE on /api/search each answer 404 with a
  // JSON error, the same as an unknown path; no static files are served either.
  for (const Case& c : {Case{"GET", "/api/nothing_here", 404}, Case{"GET", "/api/login", 404},
                        Case{"POST", "/api/ver", 404}, Case{"GET", "/index.html", 404},
                        Case{"DELETE", "/api/search", 404}}) {
    // The request is built by hand so that any method, DELETE included, can be sent.
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    req.headers = auth(token);
    auto res = client().send(req);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
    EXPECT_TRUE(json_of(res).at("error").is_string()) << c.method << " " << c.path;
  }
}

TEST_F(ServiceTest, SearchIsUnavailableWithoutAnIndex) {
  auto res = client().Post("/api/search", auth(login()), R"({"search_content":"a"})", "application/json");
  ASSERT_TRUE(res);
  // Without a search handler the service answers 503.
  EXPECT_EQ(res->status, 503);
  EXPECT_TRUE(json_of(res).at("error").is_string());
}

TEST_F(ServiceTest, SearchHandsTheConditionOverAndReturnsTheAnswer) {
  json seen;
  // The handler receives the parsed condition, and the status and body of its SearchAnswer are
  // passed back to the client.
  restart([&seen](const json& condition) {
    seen = condition;
    if (!condition.contains("start")) return SearchAnswer{400, {{"error", "start: missing"}}};
    return SearchAnswer{200, {{"total", 1}, {"data", json::array({{{"name", "a.txt"}}})}}};
  });
  const std::string token = login();
  const json condition = {{"search_content", "a<and>b"}, {"mode", "wildcard"}, {"start", 0}, {"end", 49}};
  auto res = client().Post("/api/search", auth(token), condition.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The condition arrives unchanged, operator tags in search_content included.
  EXPECT_EQ(seen, condition);
  EXPECT_EQ(json_of(res), (json{{"total", 1}, {"data", json::array({{{"name", "a.txt"}}})}}));

  // Without start the handler answers 400, and that answer reaches the client as it is.
  res = client().Post("/api/search", auth(token), R"({"search_content":"a"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(json_of(res).at("error"), "start: missing");
}

TEST_F(ServiceTest, UnexpectedFailuresBecomeJsonErrorsAndServingGoesOn) {
  // Atomic because the handler runs on a server thread while the test reads the count.
  std::atomic<int> calls = 0;
  restart([&calls](const json&) -> SearchAnswer {
    // The first call throws a std::exception and the second throws a plain int, and both must
    // become the same 500 answer.
    if (calls++ == 0) throw std::runtime_error("index exploded");
    throw 42;  // not even an exception type
  });
  const std::string token = login();
  for (int i = 0; i < 2; ++i) {
    auto res = client().Post("/api/search", auth(token), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(json_of(res).at("error"), "internal error");  // no internals in the answer
  }
  // The server still answers after both failures.
  auto ver = client().Get("/api/ver");
  ASSERT_TRUE(ver);
  EXPECT_EQ(ver->status, 200);
  // The exception's message goes to the log only, never into the answer.
  auto lines = service_->log_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("index exploded") != std::string::npos;
  }));
}

struct TemplateCase {
  std::vector<std::string> command;
  std::vector<std::string> expected;
};

TEST(CommandTemplateTest, PlaceholdersStayWithinOneArgument) {
  // Both values hold a space and a semicolon, and each placeholder must expand inside its own
  // argument without splitting it.
  const std::map<std::string, std::string> values{{"path", "/a b/c;d"}, {"uri", "file:///a%20b"}};
  // The cases expect the path to be appended as a last argument only when the template has no
  // placeholder, as for xdg-open, and an unknown placeholder to be left as literal text.
  const TemplateCase cases[] = {
      {{"xdg-open"}, {"xdg-open", "/a b/c;d"}},
      {{"tool", "--select={path}"}, {"tool", "--select=/a b/c;d"}},
      {{"dbus-send", "array:string:{uri}", "string:"}, {"dbus-send", "array:string:file:///a%20b", "string:"}},
      {{"tool", "{path}", "{unknown}"}, {"tool", "/a b/c;d", "{unknown}"}},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_command(c.command, values, "/a b/c;d"), c.expected);
  // With std::nullopt and no placeholder, nothing is appended.
  EXPECT_EQ(expand_command({"xclip", "-i"}, values, std::nullopt), (std::vector<std::string>{"xclip", "-i"}));
}

TEST(CommandTemplateTest, FileUrisEscapeEverythingButPlainCharacters) {
  // Space, comma, #, %, quotes, $ and parentheses are percent-encoded, while letters, digits, '.',
  // '-', '_', '~' and '/' stay as they are.
  EXPECT_EQ(file_uri("/home/me/a b,c#d%e\"f'g$(h).txt"),
            "file:///home/me/a%20b%2Cc%23d%25e%22f%27g%24%28h%29.txt");
  // Each non-ASCII byte becomes its own uppercase %XX escape.
  EXPECT_EQ(file_uri("/srv/\xC3\xA9t\xC3\xA9/x-y_z~.md"), "file:///srv/%C3%A9t%C3%A9/x-y_z~.md");
}

// Large JSON answers are gzip-compressed when the client accepts gzip (never brotli, which the
// HTTP library would pick at a slow setting); small ones and refusing clients get plain JSON.
TEST_F(ServiceTest, LargeJsonAnswersAreGzippedForClientsThatAcceptIt) {
  // 200 rows make the answer large enough to compress; the query "small" returns an empty data
  // array, which is too small to compress.
  json rows = json::array();
  for (int i = 0; i < 200; ++i) rows.push_back({{"name", "report-" + std::to_string(i) + ".pdf"}});
  restart([&rows](const json& condition) {
    bool small = condition.value("search_content", "") == "small";
    return SearchAnswer{200, {{"total", rows.size()}, {"data", small ? json::array() : rows}}};
  });
  const std::string token = login();
  struct Case {
    const char* accept;
    const char* query;
    bool gzipped;
  };
  // Any nonzero q for gzip, or "*", gives gzip; br alone, gzip;q=0 and a missing header give plain
  // JSON, and so does a small answer even when gzip is accepted.
  for (const Case& c : {Case{"br, gzip, deflate", "large", true}, Case{"gzip;q=0.5", "large", true},
                        Case{"*", "large", true}, Case{"br", "large", false}, Case{"gzip;q=0, br", "large", false},
                        Case{"", "large", false}, Case{"gzip, br", "small", false}}) {
    SCOPED_TRACE(std::string(c.accept) + " " + c.query);
    // Turns off the client's own decompression so the raw bytes and headers can be checked.
    client().set_decompress(false);
    httplib::Headers headers = auth(token);
    if (*c.accept) headers.emplace("Accept-Encoding", c.accept);
    auto res = client().Post("/api/search", headers, json{{"search_content", c.query}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.gzipped ? "gzip" : "");
    // Content-Length must match the bytes actually sent, compressed or not.
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    std::string text = res->body;
    if (c.gzipped) {
      // A 1 MiB buffer is expected to hold the whole inflated JSON, because Z_FINISH must complete
      // in a single call.
      std::string inflated(1 << 20, '\0');
      z_stream z{};
      // windowBits 15 + 16 makes zlib expect a gzip header and trailer instead of a raw zlib
      // stream.
      ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
      z.next_in = reinterpret_cast<Bytef*>(text.data());
      z.avail_in = static_cast<uInt>(text.size());
      z.next_out = reinterpret_cast<Bytef*>(inflated.data());
      z.avail_out = static_cast<uInt>(inflated.size());
      ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
      inflated.resize(z.total_out);
      inflateEnd(&z);
      EXPECT_LT(text.size(), inflated.size());
      text = inflated;
    }
    json body = json::parse(text);
    EXPECT_EQ(body["data"].size(), std::string(c.query) == "large" ? rows.size() : 0u);
  }
}

}  // namespace
}  // namespace quillmere::testing
