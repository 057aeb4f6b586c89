// The quillmere-service executable itself: started with --config on a free port, it prints
// where it listens, hashes the clear-text password in its file, serves, and stops on SIGTERM.
// It is looked for next to this test executable (both land in the build's output folder).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/service_fixture.h"

// Passed to posix_spawn so the spawned service starts with this test's environment.
extern char** environ;

namespace quillmere::testing {
namespace {

using nlohmann::json;

// Resolves this test's own executable through /proc/self/exe and looks for quillmere-service in
// that same folder, so this test runs only on Linux.
fs::path service_binary() { return fs::read_symlink("/proc/self/exe").parent_path() / "quillmere-service"; }

// Reads one line (without its line feed) from `fd`; false at end of input.
bool read_line(int fd, std::string& line) {
  line.clear();
  char c;
  // Reads one byte at a time so that nothing past the line feed is consumed, and later output
  // stays in the pipe for the next call.
  while (::read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line += c;
  }
  // At end of input a last line without a line feed still counts as a line; an empty remainder
  // returns false.
  return !line.empty();
}

TEST(ServiceMainTest, StartsServesAndStops) {
  ASSERT_TRUE(fs::exists(service_binary())) << "build the quillmere-service target first";
  Sandbox sandbox;
  fs::path root = sandbox.mkdir("root");
  sandbox.write("root/hello.txt", "hello");
  // The password is written in clear text, and port_http 0 lets the service pick a free port,
  // which it then prints on stdout.
  fs::path config = sandbox.write(
      "config.json", json{{"server_name", "desk"}, {"username", "me"}, {"password", "pw"},
                          {"last_password_change", 0}, {"port_https", 443}, {"port_http", 0},
                          {"drive_list", {root.string()}}, {"hot_keys", nullptr},
                          {"open_link_after_boot", true}, {"max_batch", 10}}.dump());

  // The child's stdout goes to the pipe's write end, and the child closes the read end, so only
  // the parent holds the read end.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string binary = service_binary().string(), flag = "--config", path = config.string();
  char* argv[] = {binary.data(), flag.data(), path.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // The parent closes its own write end just above, so read_line sees end of input once the
  // service exits; without that close the drain after SIGTERM would block for ever.
  std::vector<std::string> lines;
  int port = 0;
  for (std::string line; port == 0 && read_line(out[0], line);) {
    lines.push_back(line);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.starts_with(prefix)) port = std::stoi(line.substr(prefix.size()));
  }
  ASSERT_GT(port, 0) << "no listening line; output so far: " << ::testing::PrintToString(lines);

  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/api/login", R"({"username":"me","password":"pw"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Once the service has started, the password field of the config file must hold a hash instead
  // of "pw".
  EXPECT_TRUE(is_password_hash(json::parse(read_file(config)).at("password").get<std::string>()));

  ::kill(pid, SIGTERM);
  // Drains the output until the service closes stdout, so lines.back() is the very last line
  // printed.
  for (std::string line; read_line(out[0], line);) lines.push_back(line);
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(lines.back(), "stopped");
}

TEST(ServiceMainTest, RefusesABrokenConfiguration) {
  ASSERT_TRUE(fs::exists(service_binary())) << "build the quillmere-service target first";
  Sandbox sandbox;
  // A port given as a string must make the service exit with status 1; std::system returns a wait
  // status, which is why WIFEXITED applies.
  fs::path config = sandbox.write("config.json", R"({"port_http": "eighty"})");
  std::string command = service_binary().string() + " --config " + config.string() + " >/dev/null";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
}  // namespace quillmere::testing
