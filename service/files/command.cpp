/*
 * Runs configured helper programs without a shell. expand_command() fills a template into an
 * argument vector, file_uri() builds one of the values it may substitute, and run_command() checks
 * the program with find_program(), spawns it with posix_spawnp, feeds its standard input and waits
 * up to a limit. A program still running after the wait is reaped by a detached thread, so the
 * caller gets an answer without blocking or leaving a zombie.
 */
#include "files/command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace quillmere {
namespace {

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program killed by SIGKILL (9) gives 137, like a shell's exit status.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for `pid` up to `wait`; true with the status when it ended.
bool wait_for(pid_t pid, std::chrono::milliseconds wait, int& status) {
  // A pidfd becomes readable when the process ends, so poll() waits out the timeout without a busy
  // loop; waitpid() then reaps it.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd fd{pidfd, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    if (ready <= 0) return false;
    return ::waitpid(pid, &status, 0) == pid;
  }
  // Kernels without pidfd_open: look every few milliseconds.
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::vector<std::string> expand_command(const std::vector<std::string>& command,
                                        const std::map<std::string, std::string>& values,
                                        const std::optional<std::string>& append) {
  std::vector<std::string> argv;
  bool substituted = false;
  for (const auto& element : command) {
    std::string out;
    for (size_t i = 0; i < element.size();) {
      bool matched = false;
      if (element[i] == '{') {
        for (const auto& [name, value] : values) {
          std::string token = "{" + name + "}";
          // values is an ordered map, so the first name in sorted order whose token matches here
          // wins; a brace that starts no known token is copied as is and does not count as a
          // substitution.
          if (element.compare(i, token.size(), token) == 0) {
            out += value;
            i += token.size();
            matched = substituted = true;
            break;
          }
        }
      }
      if (!matched) out += element[i++];
    }
    argv.push_back(std::move(out));
  }
  // {"xdg-open", "{uri}"} gives two arguments and ignores append, while {"nautilus"} with append
  // "/a" gives {"nautilus", "/a"}.
  if (!substituted && append) argv.push_back(*append);
  return argv;
}

std::string file_uri(const std::filesystem::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::optional<std::string> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos)
    return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry (a trailing colon) be read; an empty entry means the current
  // folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

CommandResult run_command(const std::vector<std::string>& argv, const CommandOptions& options) {
  CommandResult result;
  if (argv.empty() || argv[0].empty()) {
    result.detail = "empty command";
    return result;
  }
  // Checked before spawning so a missing program gets a readable detail rather than the spawn
  // error text.
  if (!find_program(argv[0])) {
    result.outcome = CommandResult::Outcome::not_found;
    result.detail = argv[0] + " is not installed";
    return result;
  }

  // A socket pair instead of a pipe: send() with MSG_NOSIGNAL cannot raise SIGPIPE in the
  // service when the program exits without reading its input.
  int input[2] = {-1, -1};
  if (options.input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    result.detail = std::string("cannot create a pipe: ") + std::strerror(errno);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) {
    // dup2 in the child gives descriptor 0 without the close-on-exec flag; the socket's own
    // descriptors keep it.
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Descriptors 3 and up are closed in the child, so it inherits no sockets or files of the
  // service.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (options.working_dir)
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the child's end is closed so that, once the program exits, send() fails
  // instead of waiting on a socket the parent itself still holds open.
  if (options.input) ::close(input[1]);
  if (error != 0) {
    if (options.input) ::close(input[0]);
    result.outcome = error == ENOENT ? CommandResult::Outcome::not_found
                                     : CommandResult::Outcome::failed;
    result.detail = argv[0] + ": " + std::strerror(error);
    return result;
  }

  if (options.input) {
    const char* data = options.input->data();
    size_t left = options.input->size();
    while (left > 0) {
      ssize_t n = ::send(input[0], data, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the program stopped reading; its exit status tells the rest
      data += n;
      left -= static_cast<size_t>(n);
    }
    ::close(input[0]);
  }

  int status = 0;
  if (wait_for(pid, options.wait, status)) {
    result.outcome = CommandResult::Outcome::exited;
    result.exit_code = exit_code_of(status);
  } else {
    result.outcome = CommandResult::Outcome::still_running;
    // Nothing waits for the program after this, so a detached thread reaps it whenever it ends.
    std::thread([pid] {
      int ignored;
      ::waitpid(pid, &ignored, 0);
    }).detach();
  }
  return result;
}

}  // namespace quillmere
