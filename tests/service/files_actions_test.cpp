// The rule that only files inside the roots are touched, the x-proxy check, the action
// commands (open, locate, clipboard) and the icons, through a real HTTP client.
#include "support/files_fixture.h"

namespace quillmere::testing {
namespace {

struct RefusalCase {
  const char* label;
  std::function<std::string(const fs::path& sandbox)> path;
  int status;
};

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

// Sends one path to download, openfile, locate and clipboard, then to icons_vec. All four action
// endpoints must answer with the same refusal, and no command may run.
TEST_P(AccessTest, EveryEndpointRefusesThePath) {
  const RefusalCase& c = GetParam();
  // Every command is a recorder, so any command the service started despite the refusal would
  // leave a record file that ran() finds below.
  config().open_command = {recorder("open").string()};
  config().locate_command = {recorder("locate").string()};
  config().locate_fallback_command = {recorder("fallback").string()};
  config().clipboard_command = {recorder("clip").string()};
  // The config edits come before restart() and login(), and the new token replaces the one from
  // fixture setup.
  restart();
  token_ = login();
  const std::string path = c.path(sandbox_.root());

  // Answers are collected first and checked in one loop. Each is tagged with its endpoint name, so
  // a failing assertion says which endpoint answered wrongly.
  std::vector<std::pair<std::string, httplib::Result>> answers;
  answers.emplace_back("download", download(path));
  answers.emplace_back("openfile", post("/api/openfile", {{"path", path}, {"admin", false}}));
  answers.emplace_back("locate", locate(path));
  answers.emplace_back("clipboard", post("/api/clipboard", {{"files", {path}}, {"operation", 1}}));
  for (auto& [endpoint, res] : answers) {
    ASSERT_TRUE(res) << endpoint;
    EXPECT_EQ(res->status, c.status) << endpoint << ": " << res->body;
    // Each refusal must carry a JSON body with an error string, not only a status code.
    EXPECT_TRUE(json_of(res).at("error").is_string()) << endpoint;
    // Looks for the file's content followed by a quote, as it would appear closing a JSON string.
    // A bare "secret" would also match the secret.txt name that an error message may echo.
    EXPECT_EQ(res->body.find("secret\""), std::string::npos);
  }
  // Checked after all four requests, so a command started by any one endpoint fails this line.
  for (const char* name : {"open", "locate", "fallback", "clip"}) EXPECT_FALSE(ran(name)) << name;

  // icons_vec answers each path inside a 200 body, so the refusal is read from the first entry's
  // status instead of the HTTP code.
  auto icons = post("/api/icons_vec", {{"paths", {path}}, {"size", 32}});
  ASSERT_TRUE(icons);
  // Only requires something other than success, since the status word varies with the case.
  EXPECT_NE(json_of(icons).at("icons").at(0).at("status"), "success");
}

// Nine cases, with each label used as the test name. missing_outside gets 403 while missing_inside
// gets 404, so outside a root the answer is the same whether or not the file exists.
// name_prefix_sibling is refused although root2 begins with the text of root. A relative path gets
// 400 rather than 403.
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

// A link whose target stays inside root is followed and the target's content is served. So the
// escape cases are refused for where the link leads, not for being a link.
TEST_F(FilesTest, LinksThatStayInsideARootAreServed) {
  sandbox_.write("root/docs/real.txt", "inside");
  fs::create_symlink(root_ / "docs/real.txt", root_ / "alias.txt");
  auto res = download(root_ / "alias.txt");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "inside");
}

// x-proxy is accepted as local, as the configured server name desk, or empty. Any other value,
// including LOCAL in other case, gets 404 with an unknown server error. Each value is tried as a
// header on locate and as a query parameter on download.
TEST_F(FilesTest, UnknownServerNamesAreRefused) {
  fs::path file = sandbox_.write("root/a.txt", "abc");
  // Sets the service's own name, which the loop below then expects to be accepted like local.
  config().server_name = "desk";
  restart();
  token_ = login();
  for (const auto& [server, status] : std::vector<std::pair<std::string, int>>{
           {"local", 200}, {"desk", 200}, {"", 200}, {"nas", 404}, {"LOCAL", 404}}) {
    auto by_header = client().Get("/api/locate/?path=" + encode_component(file.string()),
                                  {{"Authorization", token_}, {"x-proxy", server}});
    auto by_query = client().Get("/api/download/" + encode_component(file.string()) +
                                 "?Authorization=" + token_ + "&x-proxy=" + server);
    // Iterates over pointers so both results are checked in place with the same assertions.
    for (auto* res : {&by_header, &by_query}) {
      ASSERT_TRUE(*res);
      if (status == 404) {
        EXPECT_EQ((*res)->status, 404) << server;
        EXPECT_EQ(json_of(*res).at("error"), "unknown server " + server);
      } else {
        // For accepted names only the absence of 404 is checked, since locate runs whatever locate
        // command the fixture configures and its outcome is not under test.
        EXPECT_NE((*res)->status, 404) << server << ": " << (*res)->body;
      }
    }
  }
}

// A name that a shell would split, expand and execute: the command must get it untouched.
const char* kHostileName = "it's a \"file\"; touch PWNED $(touch PWNED2) `id` & | * +%20?.txt";

// The work folder and the file name both contain characters a shell would act on. The recorder
// must see exactly one argument equal to the path and must run in the given folder.
TEST_F(FilesTest, OpenPassesThePathAsOneArgument) {
  fs::path dir = sandbox_.mkdir("root/with space");
  fs::path file = sandbox_.write(fs::path("root/with space") / kHostileName, "x");
  config().open_command = {recorder("open").string()};
  restart();
  token_ = login();

  // x-proxy=local is sent as a header here, whereas download() sends it in the query.
  auto res = post("/api/openfile", {{"path", file.string()}, {"work_folder", dir.string()}, {"admin", false}},
                  {{"x-proxy", "local"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(recorded_args("open"), std::vector<std::string>{file.string()});
  // pwd -P writes the physical folder followed by a newline, so the expected value is the folder
  // plus a newline.
  EXPECT_EQ(recorded("open", "cwd"), dir.string() + "\n");
  // A PWNED or PWNED2 file anywhere under the sandbox, or in the test's own working folder below,
  // would mean part of the name was run by a shell.
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.root()))
    EXPECT_FALSE(entry.path().filename() == "PWNED" || entry.path().filename() == "PWNED2")
        << entry.path();
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists("PWNED2"));
}

// With admin true, the elevation command is run with the open command and its extra arguments
// after it, then the path, all as separate arguments.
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
  // The elevate recorder's own arguments: open's script path, then --flag, then the file path, in
  // that order.
  EXPECT_EQ(recorded_args("elevate"), (std::vector<std::string>{open.string(), "--flag", file.string()}));
  EXPECT_FALSE(ran("open"));  // only through the elevation command
}

// Each case starts from a recorder opener and pkexec as elevation, applies its own change,
// restarts and posts once. The opener must never run.
TEST_F(FilesTest, ActionFailuresAreReportedAsErrors) {
  fs::path file = sandbox_.write("root/a.txt", "x");
  struct Case {
    const char* label;
    std::function<void(ServiceConfig&)> setup;
    json body;
    int status;
  };
  // 501 marks a program that cannot be started, or no elevation command at all. 500 marks an
  // opener that starts but fails, as false exits with status 1. 403 marks a work folder outside
  // the roots, even though the file itself is inside.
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
    // Reset on every pass so one case's change does not carry into the next; this writes config_
    // directly where other tests use config().
    config_.open_command = {recorder("open").string()};
    config_.elevate_command = {"pkexec"};
    c.setup(config_);
    restart();
    token_ = login();
    auto res = post("/api/openfile", c.body);
    ASSERT_TRUE(res) << c.label;
    EXPECT_EQ(res->status, c.status) << c.label << ": " << res->body;
    EXPECT_TRUE(json_of(res).at("error").is_string()) << c.label;
    // In the admin cases the opener would only run through elevation, and in the others it is
    // replaced or the request is refused. So its record file must never appear.
    EXPECT_FALSE(ran("open")) << c.label;
  }
}

// Three rounds. First the locate command succeeds. Then it fails and the fallback gets the parent
// folder. Finally both fail and the request answers 500.
TEST_F(FilesTest, LocateShowsTheItemOrFallsBackToItsFolder) {
  fs::path file = sandbox_.write(fs::path("root/a#b&c") / kHostileName, "x");
  // {uri} is a placeholder replaced by the file's URI. The recorder's arguments then hold only
  // that URI, as the size check below shows.
  config().locate_command = {recorder("locate").string(), "{uri}"};
  config().locate_fallback_command = {recorder("fallback").string()};
  restart();
  token_ = login();
  auto res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  auto args = recorded_args("locate");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], file_uri(file));
  // The folder name a#b&c and the hostile file name must come out percent-encoded, so none of
  // these characters remains in the URI.
  EXPECT_EQ(args[0].find_first_of(" \"';$`&|*,#"), std::string::npos) << args[0];
  EXPECT_FALSE(ran("fallback"));

  // false exits with status 1, which counts as a failed locate and brings in the fallback while
  // the answer stays 200.
  config().locate_command = {"false"};
  restart();
  token_ = login();
  res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(recorded_args("fallback"), std::vector<std::string>{file.parent_path().string()});

  // With both commands failing, the service has nothing left to try.
  config().locate_fallback_command = {"false"};
  restart();
  token_ = login();
  res = locate(file.string());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
}

// The clipboard command gets its fixed arguments unchanged and the list on standard input: the
// verb line, copy for operation 1 and cut for 2, then the file URI with no trailing newline.
TEST_F(FilesTest, ClipboardGetsTheFileListOnItsInput) {
  fs::path file = sandbox_.write(fs::path("root") / kHostileName, "x");
  config().clipboard_command = {recorder("clip").string(), "-t", "x-special/gnome-copied-files"};
  restart();
  token_ = login();
  for (const auto& [operation, verb] : std::vector<std::pair<int, std::string>>{{1, "copy"}, {2, "cut"}}) {
    auto res = post("/api/clipboard", {{"files", {file.string()}}, {"operation", operation}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // The recorder rewrites its record files on each run, so this reads the input of the run just
    // made.
    EXPECT_EQ(recorded("clip", "stdin"), verb + "\n" + file_uri(file));
    EXPECT_EQ(recorded_args("clip"), (std::vector<std::string>{"-t", "x-special/gnome-copied-files"}));
  }

  // Operation 3, an empty file list, and a file given as a string rather than a list are each
  // rejected with 400 and a message.
  for (const json& body : {json{{"files", {file.string()}}, {"operation", 3}},
                           json{{"files", json::array()}, {"operation", 1}},
                           json{{"files", file.string()}, {"operation", 1}}}) {
    auto res = post("/api/clipboard", body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << body.dump();
    EXPECT_TRUE(json_of(res).at("message").is_string());
  }

  // A program path that does not exist gives 501 and a message naming the configured program.
  config().clipboard_command = {"/nonexistent/xclip"};
  restart();
  token_ = login();
  auto res = post("/api/clipboard", {{"files", {file.string()}}, {"operation", 1}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 501);
  EXPECT_EQ(json_of(res).at("message"), "/nonexistent/xclip is not installed");
}

// One request with eight entries of mixed kinds. The answer must hold one entry per path in the
// same order, with the duplicate answered again rather than merged.
TEST_F(FilesTest, IconsAnswerEachPathInOrder) {
  sandbox_.mkdir("root/folder");
  fs::path text = sandbox_.write("root/notes.txt", "x");
  fs::path image = sandbox_.write("root/photo.PNG", "x");
  fs::path odd = sandbox_.write("root/unknown.qqq", "x");
  sandbox_.write("outside/x.txt", "x");
  // Entries: a folder, a text file, an upper-case PNG, a missing file inside root, a file outside
  // root, the number 42, the text file again, and an unknown extension.
  const json paths = {(root_ / "folder").string(), text.string(), image.string(),
                      (root_ / "missing.txt").string(), (sandbox_.root() / "outside/x.txt").string(),
                      42, text.string(), odd.string()};
  auto res = post("/api/icons_vec", {{"paths", paths}, {"size", 32}}, {{"x-proxy", "local"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  json icons = json_of(res).at("icons");
  ASSERT_EQ(icons.size(), paths.size());

  // The missing file is not_found, the outside one forbidden and the non-string 42 invalid_path.
  // The unknown .qqq still succeeds.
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

  // A paths value that is not a list, a missing paths field, and a size that is not a number each
  // give 400 for the whole request.
  for (const json& body : {json{{"paths", "x"}}, json{{"size", 32}}, json{{"paths", json::array()}, {"size", "big"}}}) {
    auto bad = post("/api/icons_vec", body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << body.dump();
  }
}

}  // namespace
}  // namespace quillmere::testing
