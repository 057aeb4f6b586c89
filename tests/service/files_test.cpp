// Per-file endpoints through a real HTTP client: downloads with ranges and headers, the
// rule that only files inside the roots are touched, the action commands and the icons.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files/command.h"
#include "support/service_fixture.h"

namespace quillmere::testing {
namespace {

using nlohmann::json;

// encodeURIComponent: every byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) percent-encoded.
std::string encode_component(const std::string& text) {
  // Upper-case hex digits, indexed by each half of a byte.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Iterates as unsigned char so the value is valid for std::isalnum and indexes hex correctly.
  // For example, "a b/é" becomes "a%20b%2F%C3%A9", and encoding / as %2F keeps a whole path inside
  // one URL segment.
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble then low nibble: space, 0x20, gives %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Splits NUL-terminated pieces: each piece ends at a NUL, and text after the last NUL is dropped.
// "a\0\0b\0" gives a, an empty string and b, and empty input gives no pieces.
std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

// Shared fixture for the file endpoint tests. It logs in once per test, keeps the token, and
// offers request builders plus recorder scripts that take the place of the action commands.
class FilesTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    config().action_wait_ms = 60000;  // the recorder always ends; wait for it
    restart();
    token_ = login();
    // Paths are already encoded by encode_component, so httplib must send the request target as
    // built rather than encode it again.
    client().set_url_encode(false);
  }

  // The path goes in as one encoded segment, and the token and x-proxy=local as query parameters.
  // Extra headers such as Range are passed through.
  httplib::Result download(const fs::path& path, const httplib::Headers& extra = {}) {
    return client().Get("/api/download/" + encode_component(path.string()) +
                            "?Authorization=" + token_ + "&x-proxy=local",
                        extra);
  }
  // Headers are taken by value so the Authorization header is added to this call's copy. The body
  // is sent as serialized JSON.
  httplib::Result post(const std::string& path, const json& body, httplib::Headers headers = {}) {
    headers.emplace("Authorization", token_);
    return client().Post(path, headers, body.dump(), "application/json");
  }
  // Unlike download(), the path travels as a query parameter and the token as a header from
  // auth(token_), with no x-proxy.
  httplib::Result locate(const std::string& path) {
    return client().Get("/api/locate/?path=" + encode_component(path), auth(token_));
  }

  // A script that records its arguments (NUL-separated), working folder and standard input.
  fs::path recorder(const std::string& name) {
    // Record files sit at the sandbox root as record-<name>.args, .cwd and .stdin, and each run
    // overwrites them.
    fs::path out = sandbox_.root() / ("record-" + name);
    // printf '%s\0' writes every argument followed by NUL, so arguments with spaces, quotes or
    // newlines stay separate and intact; the script's own path is not among them. cat reads
    // standard input until it closes, so the script ends only after the caller closes its input.
    fs::path script = sandbox_.write("bin/" + name,
                                     "#!/bin/sh\n"
                                     "printf '%s\\0' \"$@\" > '" + out.string() + ".args'\n"
                                     "pwd -P > '" + out.string() + ".cwd'\n"
                                     "cat > '" + out.string() + ".stdin'\n");
    // owner_all replaces the mode with read, write and execute for the owner only, which makes the
    // script runnable.
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  // The arguments of the latest run, split at NULs; an empty list when the command got none.
  std::vector<std::string> recorded_args(const std::string& name) {
    return split_nul(read_file(sandbox_.root() / ("record-" + name + ".args")));
  }
  // Raw content of one record file, such as cwd or stdin, including any trailing newline.
  std::string recorded(const std::string& name, const std::string& what) {
    return read_file(sandbox_.root() / ("record-" + name + "." + what));
  }
  // The .args file is the first thing the script writes, so its existence shows the command was
  // started at least once.
  bool ran(const std::string& name) {
    return fs::exists(sandbox_.root() / ("record-" + name + ".args"));
  }

  // The value of `name` in the answer to a plain GET, exactly as sent.
  std::string raw_header(const std::string& target, const std::string& name) {
    // A hand-written request over a plain socket, so the header value is read byte for byte,
    // before any decoding by a client.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Connects to the service's port on 127.0.0.1.
    address.sin_port = htons(static_cast<uint16_t>(service_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return "<no connection>";
    }
    // Connection: close makes the server end the connection after the reply, which lets the recv
    // loop below stop at end of stream.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), 0);
    std::string answer;
    char buffer[4096];
    // Reads until recv returns 0 at close, or a negative value on error.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // Matching from the preceding CRLF anchors the name at the start of a header line. The match
    // is case-sensitive and expects exactly one space after the colon.
    std::string key = "\r\n" + name + ": ";
    auto start = answer.find(key);
    // A sentinel that no expected header value equals, so an absent header fails the comparison.
    if (start == std::string::npos) return "<missing>";
    start += key.size();
    // The value ends at the next CRLF; for the last header, that is the blank line before the
    // body.
    return answer.substr(start, answer.find("\r\n", start) - start);
  }

  // Token from the latest login(), used by every request helper. Tests that restart the service
  // log in again and replace it.
  std::string token_;
};

const std::string kDigits = "0123456789abcdefghij";  // 20 bytes

// Expected outcome of one Range header on the 20-byte kDigits file; an empty content_range means
// no such header.
struct RangeCase {
  const char* label;
  const char* range;  // nullptr: no Range header
  int status;
  std::string body;
  const char* content_range;
};

class DownloadRangeTest : public FilesTest, public ::testing::WithParamInterface<RangeCase> {};

// For 416 the test stops after the status, Content-Range and JSON error checks, since no file
// bytes are sent.
TEST_P(DownloadRangeTest, ServesTheRequestedBytes) {
  const RangeCase& c = GetParam();
  fs::path file = sandbox_.write("root/data.bin", kDigits);
  httplib::Headers headers;
  if (c.range) headers.emplace("Range", c.range);
  auto res = download(file, headers);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range);
  if (c.status == 416) {
    EXPECT_TRUE(json_of(res).at("error").is_string());
    return;
  }
  EXPECT_EQ(res->body, c.body);
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.body.size()));
  // Accept-Ranges: bytes is expected on both whole and partial answers.
  EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, DownloadRangeTest,
    ::testing::Values(RangeCase{"none", nullptr, 200, kDigits, ""},
                      RangeCase{"middle", "bytes=2-5", 206, "2345", "bytes 2-5/20"},
                      RangeCase{"open_end", "bytes=15-", 206, "fghij", "bytes 15-19/20"},
                      RangeCase{"suffix", "bytes=-3", 206, "hij", "bytes 17-19/20"},
                      RangeCase{"suffix_longer_than_file", "bytes=-50", 206, kDigits, "bytes 0-19/20"},
                      RangeCase{"end_past_file", "bytes=18-99", 206, "ij", "bytes 18-19/20"},
                      RangeCase{"last_byte", "bytes=19-19", 206, "j", "bytes 19-19/20"},
                      RangeCase{"start_past_end", "bytes=20-", 416, "", "bytes */20"},
                      RangeCase{"empty_suffix", "bytes=-0", 416, "", "bytes */20"},
                      RangeCase{"several_ranges", "bytes=0-1,4-5", 200, kDigits, ""}),
    [](const auto& info) { return info.param.label; });

// 3145745 bytes: a whole download, then a range across several 64 KiB borders.
TEST_F(FilesTest, LargeFilesStreamWholeAndInRanges) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // A position-dependent pattern, so any misplaced or repeated chunk shows up as a difference.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  fs::path file = sandbox_.write("root/big.bin", big);

  auto whole = download(file);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_TRUE(whole->body == big) << "whole body differs, size " << whole->body.size();

  // From 65526 to 196613 inclusive, which is 131088 bytes.
  const size_t first = 65536 - 10, last = 3 * 65536 + 5;  // crosses read-chunk borders
  auto part = download(file, {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last)}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  // substr takes a length, hence last - first + 1.
  EXPECT_TRUE(part->body == big.substr(first, last - first + 1));
}

// Name of the written file, its expected Content-Type, and the exact Content-Disposition value as
// sent.
struct TypeCase {
  const char* name;
  const char* content_type;
  const char* disposition;
};

class DownloadTypeTest : public FilesTest, public ::testing::WithParamInterface<TypeCase> {};

// Each name is written with the same markup and downloaded as an attachment. Besides type and
// disposition, nosniff and a sandbox policy must be present.
TEST_P(DownloadTypeTest, SetsTypeAndDisposition) {
  const TypeCase& c = GetParam();
  fs::path file = sandbox_.write(fs::path("root") / c.name, "<script>alert(1)</script>");
  auto res = download(file);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type);
  // httplib's client percent-decodes header values, so this one is read off the wire.
  EXPECT_EQ(raw_header("/api/download/" + encode_component(file.string()) + "?Authorization=" + token_,
                       "Content-Disposition"),
            c.disposition);
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "sandbox");
}

// Extension case does not matter, as JPG and TXT show. filename is a quoted ASCII form where
// quotes and non-ASCII bytes turn into _, so say "hi" été gives say _hi_ __t__. filename* carries
// the UTF-8 name percent-encoded, with %, space, ? and quotes encoded but + and # kept.
INSTANTIATE_TEST_SUITE_P(
    Names, DownloadTypeTest,
    ::testing::Values(
        TypeCase{"photo.JPG", "image/jpeg", "attachment; filename=\"photo.JPG\"; filename*=UTF-8''photo.JPG"},
        TypeCase{"page.html", "text/plain; charset=utf-8",
                 "attachment; filename=\"page.html\"; filename*=UTF-8''page.html"},
        TypeCase{"drawing.svg", "image/svg+xml",
                 "attachment; filename=\"drawing.svg\"; filename*=UTF-8''drawing.svg"},
        TypeCase{"report.pdf", "application/pdf",
                 "attachment; filename=\"report.pdf\"; filename*=UTF-8''report.pdf"},
        TypeCase{"clip.mp4", "video/mp4", "attachment; filename=\"clip.mp4\"; filename*=UTF-8''clip.mp4"},
        TypeCase{"main.cpp", "text/plain; charset=utf-8",
                 "attachment; filename=\"main.cpp\"; filename*=UTF-8''main.cpp"},
        TypeCase{"Makefile", "text/plain; charset=utf-8",
                 "attachment; filename=\"Makefile\"; filename*=UTF-8''Makefile"},
        TypeCase{"100% sure? a+b.TXT", "text/plain; charset=utf-8",
                 "attachment; filename=\"100% sure? a+b.TXT\"; filename*=UTF-8''100%25%20sure%3F%20a+b.TXT"},
        TypeCase{"blob.xyz", "application/octet-stream",
                 "attachment; filename=\"blob.xyz\"; filename*=UTF-8''blob.xyz"},
        TypeCase{"say \"hi\" \xC3\xA9t\xC3\xA9 #1.txt", "text/plain; charset=utf-8",
                 "attachment; filename=\"say _hi_ __t__ #1.txt\"; "
                 "filename*=UTF-8''say%20%22hi%22%20%C3%A9t%C3%A9%20#1.txt"}));

// inline=1 asks to view the file in place. Only the listed passive types get an inline
// disposition, and Content-Security-Policy appears exactly when they do not.
TEST_F(FilesTest, InlineViewIsOfferedForPassiveTypesOnly) {
  struct Case {
    const char* name;
    bool shown_inline;
  };
  for (const Case& c : {Case{"report.pdf", true}, Case{"photo.png", true}, Case{"clip.webm", true},
                        Case{"notes.txt", true}, Case{"page.html", true},  // served as plain text
                        Case{"drawing.svg", false}, Case{"data.xml", true}, Case{"blob.xyz", false}}) {
    fs::path file = sandbox_.write(fs::path("root") / c.name, "x");
    auto res = client().Get("/api/download/" + encode_component(file.string()) +
                            "?Authorization=" + token_ + "&inline=1");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 200) << c.name;
    EXPECT_EQ(res->get_header_value("Content-Disposition").starts_with("inline;"), c.shown_inline) << c.name;
    EXPECT_EQ(res->has_header("Content-Security-Policy"), !c.shown_inline) << c.name;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

// Asking for a folder gives 400 with an error; a zero-byte file is served normally with an empty
// body.
TEST_F(FilesTest, FoldersAndEmptyFilesDownload) {
  sandbox_.mkdir("root/sub");
  auto folder = download(root_ / "sub");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->status, 400);
  EXPECT_TRUE(json_of(folder).at("error").is_string());

  auto empty = download(sandbox_.write("root/empty.txt", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");
}

// Paths that must be refused by every endpoint that takes one.
struct RefusalCase {
  // Also the generated test name, so it keeps to letters, digits and underscores.
  const char* label;
  // Built from the sandbox root at run time; the relative and system cases ignore the argument.
  std::function<std::string(const fs::path& sandbox)> path;
  int status;
};

// Creates an outside folder with a secret file and a sibling folder whose name starts with root.
// It also makes two links inside root that lead out, one to the folder and one to the file.
class AccessTest : public FilesTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    sandbox_.write("other/secret.txt", "secret");
    sandbox_.write("root2/secret.txt", "secret");  // shares the root's name as a prefix
    fs::create_directory_symlink(sandbox_.root() / "other", root_ / "escape");
    fs::create_symlink(sandbox_.root() / "other/secret.txt", root_ / "secret-link.txt");
  }
};

// All four path-taking endpoints must refuse with the case's status and a JSON error. No recorder
// may run, and icons_vec must not report success.
TEST_P(AccessTest, EveryEndpointRefusesThePath) {
  const RefusalCase& c = GetParam();
  // Every action command is a recorder, so a record file would prove the service acted despite the
  // refusal.
  config().open_command = {recorder("open").string()};
  config().locate_command = {recorder("locate").string()};
  config().locate_fallback_command = {recorder("fallback").string()};
  config().clipboard_command = {recorder("clip").string()};
  restart();
  token_ = login();
  const std::string path = c.path(sandbox_.root());

  std::vector<std::pair<std::string, httplib::Result>> answers;
  answers.emplace_back("download", download(path));
  answers.emplace_back("openfile", post("/api/openfile", {{"path", path}, {"admin", false}}));
  answers.emplace_back("locate", locate(path));
  answers.emplace_back("clipboard", post("/api/clipboard", {{"files", {path}}, {"operation", 1}}));
  // Each answer is labelled with its endpoint in the failure messages.
  for (auto& [endpoint, res] : answers) {
    ASSERT_TRUE(res) << endpoint;
    EXPECT_EQ(res->status, c.status) << endpoint << ": " << res->body;
    EXPECT_TRUE(json_of(res).at("error").is_string()) << endpoint;
    // The file's text followed by a quote, as it would end a JSON string; the file name secret.txt
    // alone does not match.
    EXPECT_EQ(res->body.find("secret\""), std::string::npos);
  }
  for (const char* name : {"open", "locate", "fallback", "clip"}) EXPECT_FALSE(ran(name)) << name;

  // Icon lookups answer per entry inside a 200, so only the entry status is checked.
  auto icons = post("/api/icons_vec", {{"paths", {path}}, {"size", 32}});
  ASSERT_TRUE(icons);
  EXPECT_NE(json_of(icons).at("icons").at(0).at("status"), "success");
}

// missing_inside is the only 404: a path outside the roots is 403 whether or not it exists. A
// relative path is 400, and root2 is refused even though its name begins with root.
INSTANTIATE_TEST_SUITE_P(
    Paths, AccessTest,
    ::testing::Values(
        RefusalCase{"outside", [](const fs::path& s) { return (s / "other/secret.txt").string(); }, 403},
        RefusalCase{"dot_dot", [](const fs::path& s) { return (s / "root/../other/secret.txt").string(); }, 403},
        RefusalCase{"symlinked_folder", [](const fs::path& s) { return (s / "root/escape/secret.txt").string(); }, 403},
        RefusalCase{"symlinked_file", [](const fs::path& s) { return (s / "root/secret-link.txt").string(); }, 403},
        RefusalCase{"name_prefix_sibling", [](const fs::path& s) { return (s / "root2/secret.txt").string(); }, 403},
        RefusalCase{"missing_outside", [](const fs::path& s) { return (s / "other/none.txt").string(); }, 403},
        RefusalCase{"missing_inside", [](const fs::path& s) { return (s / "root/none.txt").string(); }, 404},
        RefusalCase{"relative", [](const fs::path&) { return std::string("root/a.txt"); }, 400},
        RefusalCase{"system_file", [](const fs::path&) { return std::string("/etc/passwd"); }, 403}),
    [](const auto& info) { return info.param.label; });

// A link whose target is inside the root is served with the target's bytes.
TEST_F(FilesTest, LinksThatStayInsideARootAreServed) {
  sandbox_.write("root/docs/real.txt", "inside");
  fs::create_symlink(root_ / "docs/real.txt", root_ / "alias.txt");
  auto res = download(root_ / "alias.txt");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "inside");
}

// Accepted x-proxy values are local, the configured desk, and empty. nas and LOCAL get 404 with
// unknown server followed by the value. Each is sent once as a header and once as a query
// parameter.
TEST_F(FilesTest, UnknownServerNamesAreRefused) {
  fs::path file = sandbox_.write("root/a.txt", "abc");
  config().server_name = "desk";
  restart();
  token_ = login();
  for (const auto& [server, status] : std::vector<std::pair<std::string, int>>{
           {"local", 200}, {"desk", 200}, {"", 200}, {"nas", 404}, {"LOCAL", 404}}) {
    auto by_header = client().Get("/api/locate/?path=" + encode_component(file.string()),
                                  {{"Authorization", token_}, {"x-proxy", server}});
    auto by_query = client().Get("/api/download/" + encode_component(file.string()) +
                                 "?Authorization=" + token_ + "&x-proxy=" + server);
    for (auto* res : {&by_header, &by_query}) {
      ASSERT_TRUE(*res);
      if (status == 404) {
        EXPECT_EQ((*res)->status, 404) << server;
        EXPECT_EQ(json_of(*res).at("error"), "unknown server " + server);
      } else {
        // Accepted names only need a non-404 answer; the locate outcome itself is not under test
        // here.
        EXPECT_NE((*res)->status, 404) << server << ": " << (*res)->body;
      }
    }
  }
}

// A name that a shell would split, expand and execute: the command must get it untouched.
const char* kHostileName = "it's a \"file\"; touch PWNED $(touch PWNED2) `id` & | * +%20?.txt";

// The file sits in a folder with a space and carries the hostile name. The opener must get it as
// its single argument and run in that folder.
TEST_F(FilesTest, OpenPassesThePathAsOneArgument) {
  fs::path dir = sandbox_.mkdir("root/with space");
  fs::path file = sandbox_.write(fs::path("root/with space") / kHostileName, "x");
  config().open_command = {recorder("open").string()};
  restart();
  token_ = login();

  auto res = post("/api/openfile", {{"path", file.string()}, {"work_folder", dir.string()}, {"admin", false}},
                  {{"x-proxy", "local"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(recorded_args("open"), std::vector<std::string>{file.string()});
  // pwd -P output ends with a newline.
  EXPECT_EQ(recorded("open", "cwd"), dir.string() + "\n");
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.root()))
    EXPECT_FALSE(entry.path().filename() == "PWNED" || entry.path().filename() == "PWNED2")
        << entry.path();
  // Relative paths, so these look in the test process's own working folder.
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists("PWNED2"));
}

// Admin mode builds elevate, then the open command, then --flag, then the path. So the elevation
// recorder sees open's command as its leading arguments.
TEST_F(FilesTest, OpenAsAdminPrefixesTheElevationCommand) {
  fs::path file = sandbox_.write(fs::path("root") / kHostileName, "x");
  fs::path open = recorder("open");
  config().open_command = {open.string(), "--flag"};
  config().elevate_command = {recorder("elevate").string()};
  restart();
  token_ = login();

  auto res = post("/api/openfile", {{"path", file.string()}, {"work_folder", root_.string()}, {"admin", true}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(recorded_args("elevate"), (std::vector<std::string>{open.string(), "--flag", file.string()}));
  EXPECT_FALSE(ran("open"));  // only through the elevation command
}

// Five failure cases, each run on a fresh restart from the same base config. Every answer carries
// an error string, and the opener's recorder never runs.
TEST_F(FilesTest, ActionFailuresAreReportedAsErrors) {
  fs::path file = sandbox_.write("root/a.txt", "x");
  struct Case {
    const char* label;
    std::function<void(ServiceConfig&)> setup;
    json body;
    int status;
  };
  // Missing or absent programs give 501, an opener exiting non-zero gives 500, and a work folder
  // outside the roots gives 403.
  const std::vector<Case> cases = {
      {"admin_without_elevation", [](ServiceConfig& c) { c.elevate_command.clear(); },
       {{"path", file.string()}, {"admin", true}}, 501},
      {"admin_with_missing_elevation",
       [](ServiceConfig& c) { c.elevate_command = {"/nonexistent/pkexec"}; },
       {{"path", file.string()}, {"admin", true}}, 501},
      {"missing_opener", [](ServiceConfig& c) { c.open_command = {"/nonexistent/xdg-open"}; },
       {{"path", file.string()}}, 501},
      {"failing_opener", [](ServiceConfig& c) { c.open_command = {"false"}; },
       {{"path", file.string()}}, 500},
      {"work_folder_outside", [](ServiceConfig&) {},
       {{"path", file.string()}, {"work_folder", "/etc"}}, 403},
  };
  for (const Case& c : cases) {
    config_.open_command = {recorder("open").string()};
    config_.elevate_command = {"pkexec"};
    // The case's change is applied after the base values, so it overrides them.
    c.setup(config_);
    restart();
    token_ = login();
    auto res = post("/api/openfile", c.body);
    ASSERT_TRUE(res) << c.label;
    EXPECT_EQ(res->status, c.status) << c.label << ": " << res->body;
    EXPECT_TRUE(json_of(res).at("error").is_string()) << c.label;
    EXPECT_FALSE(ran("open")) << c.label;
  }
}

// First the item is shown through {uri}. When that command fails, the fallback opens the parent
// folder and the answer is 200. When both fail, the answer is 500.
TEST_F(FilesTest, LocateShowsTheItemOrFallsBackToItsFolder) {
  fs::path file = sandbox_.write(fs::path("root/a#b&c") / kHostileName, "x");
  config().locate_command = {recorder("locate").string(), "{uri}"};
  config().locate_fallback_command = {recorder("fallback").string()};
  restart();
  token_ = login();
  auto res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  auto args = recorded_args("locate");
  // One argument means {uri} was replaced by the URI, not followed by the path as well.
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], file_uri(file));
  // The folder a#b&c and the hostile name must be fully percent-encoded in the URI.
  EXPECT_EQ(args[0].find_first_of(" \"';$`&|*,#"), std::string::npos) << args[0];
  EXPECT_FALSE(ran("fallback"));

  config().locate_command = {"false"};
  restart();
  token_ = login();
  res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  // The fallback gets the plain parent folder path, not a URI.
  EXPECT_EQ(recorded_args("fallback"), std::vector<std::string>{file.parent_path().string()});

  config().locate_fallback_command = {"false"};
  restart();
  token_ = login();
  res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
}

// Copy and cut send the verb, then the file URI, on standard input, with the command's own
// arguments passed through unchanged.
TEST_F(FilesTest, ClipboardGetsTheFileListOnItsInput) {
  fs::path file = sandbox_.write(fs::path("root") / kHostileName, "x");
  config().clipboard_command = {recorder("clip").string(), "-t", "x-special/gnome-copied-files"};
  restart();
  token_ = login();
  for (const auto& [operation, verb] : std::vector<std::pair<int, std::string>>{{1, "copy"}, {2, "cut"}}) {
    auto res = post("/api/clipboard", {{"files", {file.string()}}, {"operation", operation}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // No newline follows the last URI.
    EXPECT_EQ(recorded("clip", "stdin"), verb + "\n" + file_uri(file));
    EXPECT_EQ(recorded_args("clip"), (std::vector<std::string>{"-t", "x-special/gnome-copied-files"}));
  }

  // Bad bodies: an unknown operation, no files, and files not given as a list.
  for (const json& body : {json{{"files", {file.string()}}, {"operation", 3}},
                           json{{"files", json::array()}, {"operation", 1}},
                           json{{"files", file.string()}, {"operation", 1}}}) {
    auto res = post("/api/clipboard", body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << body.dump();
    EXPECT_TRUE(json_of(res).at("message").is_string());
  }

  // A program that is not installed yields 501 and a message naming it.
  config().clipboard_command = {"/nonexistent/xclip"};
  restart();
  token_ = login();
  auto res = post("/api/clipboard", {{"files", {file.string()}}, {"operation", 1}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 501);
  EXPECT_EQ(json_of(res).at("message"), "/nonexistent/xclip is not installed");
}

// Every path gets its own entry in request order, whatever its kind, and entries that fail do not
// stop the rest.
TEST_F(FilesTest, IconsAnswerEachPathInOrder) {
  sandbox_.mkdir("root/folder");
  fs::path text = sandbox_.write("root/notes.txt", "x");
  fs::path image = sandbox_.write("root/photo.PNG", "x");
  fs::path odd = sandbox_.write("root/unknown.qqq", "x");
  sandbox_.write("outside/x.txt", "x");
  // The number 42 tests a non-string entry, and text appears twice to compare the icons of one
  // type.
  const json paths = {(root_ / "folder").string(), text.string(), image.string(),
                      (root_ / "missing.txt").string(), (sandbox_.root() / "outside/x.txt").string(),
                      42, text.string(), odd.string()};
  auto res = post("/api/icons_vec", {{"paths", paths}, {"size", 32}}, {{"x-proxy", "local"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  json icons = json_of(res).at("icons");
  ASSERT_EQ(icons.size(), paths.size());

  // Success for the folder, text, upper-case PNG, second text and unknown .qqq. not_found,
  // forbidden and invalid_path go to the missing, outside and non-string entries.
  const std::vector<std::string> statuses = {"success", "success", "success", "not_found",
                                             "forbidden", "invalid_path", "success", "success"};
  for (size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(icons[i].at("status"), statuses[i]) << i;
    if (statuses[i] != "success") continue;
    EXPECT_EQ(icons[i].at("format"), "png");
    EXPECT_TRUE(icons[i].at("data").get<std::string>().starts_with("iVBORw0KGgo")) << i;  // PNG magic
  }
  EXPECT_NE(icons[0].at("data"), icons[1].at("data"));  // folder vs text
  EXPECT_NE(icons[1].at("data"), icons[2].at("data"));  // text vs image
  EXPECT_EQ(icons[1].at("data"), icons[6].at("data"));  // same type, same icon

  // Whole-request errors: paths not a list, paths missing, and size not a number.
  for (const json& body : {json{{"paths", "x"}}, json{{"size", 32}}, json{{"paths", json::array()}, {"size", "big"}}}) {
    auto bad = post("/api/icons_vec", body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << body.dump();
  }
}

}  // namespace
}  // namespace quillmere::testing
