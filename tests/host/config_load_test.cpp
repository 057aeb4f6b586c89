/*
 * Checks how load_config finds and reads config.json and what it logs, and that ConfigCell loads
 * only once when threads race on first use. Each table case builds files in a Sandbox, runs the
 * loader with the sandbox's work folder as working directory and an executable path under the
 * root, then compares the loaded server_name and the whole log. An explicit --config or
 * --config-path argument comes first and, when it fails, leaves the defaults without searching;
 * otherwise the working directory is tried before the executable's folder or the folder holding
 * its .app bundle. Invalid or unreadable files fall back to default_config with one line whose
 * wording tells the two routes apart.
 */
#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>

#include "config.h"
#include "sandbox.h"

namespace quillmere {
namespace {

using testing::Sandbox;

// A complete config.json whose server_name tells which file was read.
std::string config_named(const std::string& server_name) {
  // config_named("exe") is 147 characters long, so the comma appended in the trailing-characters
  // case sits at column 148 of the expected message.
  return R"({"server_name":")" + server_name +
         R"(","username":"u","password":"p","last_password_change":0,"port_https":1,)"
         R"("port_http":2,"open_link_after_boot":true,"max_batch":3})";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes just past the inserted text, so a `to` that contains `from` is not
  // rewritten again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct LoadCase {
  const char* label;
  std::function<void(const Sandbox&)> arrange;  // files under the sandbox root
  std::vector<std::string> args;                // "{root}" stands for the sandbox root
  const char* executable;                       // relative to the root; nullptr: unknown
  const char* loaded;                           // server_name of the record returned
  std::vector<std::string> lines;               // the whole log
};

class LoadConfig : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadConfig, FindsReadsAndLogs) {
  const LoadCase& c = GetParam();
  Sandbox sandbox;
  const std::string root = sandbox.root().string();
  sandbox.mkdir("work");
  c.arrange(sandbox);
  ConfigSource source;
  // "{root}" becomes the absolute sandbox root, which lets a case name an absolute path in its
  // arguments.
  for (const std::string& arg : c.args) source.args.push_back(replace_all(arg, "{root}", root));
  // Relative paths named by arguments and the working-directory search both resolve against work/,
  // not against the root.
  source.working_directory = sandbox.root() / "work";
  // A null executable leaves source.executable empty, so only the working directory is searched.
  if (c.executable != nullptr) source.executable = sandbox.root() / c.executable;

  std::vector<std::string> lines;
  const Config config = load_config(source, [&](std::string_view line) { lines.emplace_back(line); });

  EXPECT_EQ(config.server_name, c.loaded);
  // Only the fallback cases end with server_name "server", so those must match default_config() in
  // every member, not just in the name.
  if (std::string(c.loaded) == "server") {
    EXPECT_EQ(config, default_config());
  }
  std::vector<std::string> expected;
  for (const std::string& line : c.lines) expected.push_back(replace_all(line, "{root}", root));
  EXPECT_EQ(lines, expected);
}

const std::string kNotFound = "config.json not found, using default config";
const char* kExe = "opt/bin/quillmere";

// The list is captured by value because the returned lambda runs later, inside the test, after the
// argument vector is gone.
auto files(std::vector<std::pair<std::string, std::string>> list) {
  return [list](const Sandbox& sandbox) {
    for (const auto& [path, content] : list) sandbox.write(path, content);
  };
}

// Notable cases: a directory or dangling link named config.json is skipped, while a link to a file
// is followed; the .app check ignores case, stops at the innermost bundle and treats a bare ".app"
// as no extension; a byte order mark makes a named file fail to parse; the word after --config is
// taken even when it looks like an option; the first argument is scanned too, and arguments that
// are not UTF-8 are skipped.
INSTANTIATE_TEST_SUITE_P(
    Search, LoadConfig,
    ::testing::Values(
        LoadCase{"nothing_anywhere", files({}), {"prog"}, kExe, "server", {kNotFound}},
        LoadCase{"working_directory", files({{"work/config.json", config_named("cwd")}}), {"prog"}, kExe, "cwd", {}},
        LoadCase{"working_directory_beats_executable_directory",
                 files({{"work/config.json", config_named("cwd")}, {"opt/bin/config.json", config_named("exe")}}),
                 {"prog"}, kExe, "cwd", {}},
        LoadCase{"executable_directory", files({{"opt/bin/config.json", config_named("exe")}}), {"prog"}, kExe, "exe", {}},
        LoadCase{"directory_named_config_json_is_skipped",
                 [](const Sandbox& s) {
                   // A directory at work/config.json is not a usable file, so the search moves on
                   // to the executable's folder.
                   s.mkdir("work/config.json");
                   s.write("opt/bin/config.json", config_named("exe"));
                 },
                 {"prog"}, kExe, "exe", {}},
        LoadCase{"link_to_a_file_is_followed",
                 [](const Sandbox& s) {
                   s.write("elsewhere/real.json", config_named("linked"));
                   std::filesystem::create_symlink(s.root() / "elsewhere/real.json", s.root() / "work/config.json");
                 },
                 {"prog"}, kExe, "linked", {}},
        LoadCase{"dangling_link_is_skipped",
                 [](const Sandbox& s) {
                   // The link's target is never created, so the link resolves to nothing.
                   std::filesystem::create_symlink(s.root() / "nowhere.json", s.root() / "work/config.json");
                 },
                 {"prog"}, kExe, "server", {kNotFound}},
        LoadCase{"beside_the_app_bundle", files({{"Apps/config.json", config_named("bundle")}}), {"prog"},
                 "Apps/Quill.app/Contents/MacOS/quillmere", "bundle", {}},
        LoadCase{"app_extension_in_any_case", files({{"Apps/config.json", config_named("bundle")}}), {"prog"},
                 "Apps/Quill.APP/Contents/MacOS/quillmere", "bundle", {}},
        LoadCase{"walk_stops_at_the_innermost_app",
                 files({{"x/config.json", config_named("outer")}}), {"prog"},
                 "x/Outer.app/Inner.app/bin/quillmere", "server", {kNotFound}},
        LoadCase{"dot_app_alone_has_no_extension", files({{"y/config.json", config_named("dot")}}), {"prog"},
                 "y/.app/bin/quillmere", "server", {kNotFound}},
        LoadCase{"executable_unknown_searches_only_the_working_directory",
                 files({{"opt/bin/config.json", config_named("exe")}}), {"prog"}, nullptr, "server", {kNotFound}},
        LoadCase{"invalid_file_in_working_directory_is_form_b", files({{"work/config.json", "{}"}}), {"prog"}, kExe,
                 "server",
                 {"config.json not found or invalid at config.json: missing member `server_name` at line 1 "
                  "column 2, using default config"}},
        LoadCase{"invalid_file_beside_executable_names_its_path",
                 files({{"opt/bin/config.json", config_named("exe") + ","}}), {"prog"}, kExe, "server",
                 {"config.json not found or invalid at {root}/opt/bin/config.json: trailing characters at line 1 "
                  "column 148, using default config"}},
        LoadCase{"option_with_missing_file_is_form_a", files({{"work/config.json", config_named("cwd")}}),
                 {"prog", "--config-path", "missing.json"}, kExe, "server",
                 {"Failed to read config.json from missing.json: No such file or directory (os error 2), using "
                  "default config"}},
        LoadCase{"empty_path_after_equals", files({{"work/config.json", config_named("cwd")}}), {"prog", "--config="},
                 kExe, "server",
                 {"Failed to read config.json from : No such file or directory (os error 2), using default config"}},
        LoadCase{"option_naming_a_directory", [](const Sandbox& s) { s.mkdir("work/folder"); },
                 {"prog", "--config", "folder"}, kExe, "server",
                 {"Failed to read config.json from folder: Is a directory (os error 21), using default config"}},
        LoadCase{"named_file_with_byte_order_mark", files({{"work/named.json", "\xEF\xBB\xBF" + config_named("bom")}}),
                 {"prog", "--config", "named.json"}, kExe, "server",
                 {"Failed to read config.json from named.json: expected a JSON value at line 1 column 1, using "
                  "default config"}},
        LoadCase{"option_beats_the_search",
                 files({{"work/config.json", config_named("cwd")}, {"other/c.json", config_named("named")}}),
                 {"prog", "--config-path={root}/other/c.json"}, kExe, "named", {}},
        LoadCase{"relative_option_path_is_relative_to_working_directory",
                 files({{"work/sub/c.json", config_named("relative")}}), {"prog", "--config-path", "sub/c.json"}, kExe,
                 "relative", {}},
        LoadCase{"first_naming_argument_wins",
                 files({{"work/a.json", config_named("a")}, {"work/b.json", config_named("b")}}),
                 {"prog", "--config=a.json", "--config-path", "b.json"}, kExe, "a", {}},
        LoadCase{"following_argument_taken_whatever_it_starts_with",
                 files({{"work/--config=x.json", config_named("dashes")}, {"work/x.json", config_named("x")}}),
                 {"prog", "--config", "--config=x.json"}, kExe, "dashes", {}},
        LoadCase{"option_word_last_names_nothing", files({{"work/config.json", config_named("cwd")}}),
                 {"prog", "--config"}, kExe, "cwd", {}},
        LoadCase{"program_path_is_scanned", files({{"work/p.json", config_named("program")}}), {"--config=p.json"},
                 kExe, "program", {}},
        LoadCase{"options_are_case_sensitive", files({{"work/config.json", config_named("cwd")}}),
                 {"prog", "--CONFIG=p.json", "--Config-Path", "p.json"}, kExe, "cwd", {}},
        LoadCase{"arguments_that_are_not_utf8_are_skipped",
                 files({{"work/\xFF.json", config_named("bytes")}, {"work/ok.json", config_named("ok")}}),
                 {"prog", "--config=\xFF.json", "--config=ok.json"}, kExe, "ok", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ConfigCell, ConcurrentFirstUseLoadsOnce) {
  Sandbox sandbox;
  sandbox.write("config.json", config_named("shared"));
  // No executable is given, so only the working directory counts: the root holds the file, while
  // root/none does not exist.
  ConfigSource source{{"prog"}, sandbox.root(), std::nullopt};
  ConfigSource missing{{"prog"}, sandbox.root() / "none", std::nullopt};

  ConfigCell cell;
  std::mutex mutex;
  std::vector<std::string> lines;
  // Each thread keeps the address it was given, so the test can prove that all of them share one
  // Config.
  std::vector<const Config*> seen(8);
  std::latch start(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      // The latch releases all eight threads together, so their first get calls race.
      start.arrive_and_wait();
      // Half the threads would fall back to the default (one log line each) if they loaded.
      seen[i] = &cell.get(i % 2 == 0 ? source : missing, [&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
      });
    });
  }
  for (auto& thread : threads) thread.join();

  // Which source wins the race is not fixed: a winner with `source` reads the file and logs
  // nothing, while one with `missing` logs the fallback once; either way the count must match a
  // single load.
  const bool loaded_file = seen[0]->server_name == "shared";
  EXPECT_EQ(lines.size(), loaded_file ? 0u : 1u);
  for (const Config* config : seen) EXPECT_EQ(config, seen[0]);
  // A later get with a different source still returns the cached record and neither loads nor logs
  // again.
  EXPECT_EQ(&cell.get(missing, [&](std::string_view line) { lines.emplace_back(line); }), seen[0]);
  EXPECT_EQ(lines.size(), loaded_file ? 0u : 1u);
}

TEST(ConfigCell, FallbackLogsExactlyOneLineAcrossThreads) {
  Sandbox sandbox;
  ConfigSource source{{"prog"}, sandbox.root(), std::nullopt};
  ConfigCell cell;
  std::mutex mutex;
  std::vector<std::string> lines;
  std::latch start(6);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      cell.get(source, [&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
      });
    });
  }
  for (auto& thread : threads) thread.join();
  // Six racing threads produce a single fallback line, so the loader ran once.
  EXPECT_EQ(lines, std::vector<std::string>{"config.json not found, using default config"});
}

}  // namespace
}  // namespace quillmere
