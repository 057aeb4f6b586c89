#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// Builds an argument vector from a configured template. Each {name} inside an element is
// replaced by its value (the element stays one argument whatever the value holds); when no
// element holds any placeholder, `append` (if given) is added as the last argument.
std::vector<std::string> expand_command(const std::vector<std::string>& command,
                                        const std::map<std::string, std::string>& values,
                                        const std::optional<std::string>& append);

// "file://" URI of an absolute path, every byte but unreserved ones and "/" percent-encoded
// (so commas, spaces and quotes cannot split or end it in the consumer).
std::string file_uri(const std::filesystem::path& path);

// The program a command would run: `name` itself when it contains "/", else the first
// executable of that name on PATH; nothing when there is none.
std::optional<std::string> find_program(const std::string& name);

struct CommandResult {
  enum class Outcome {
    exited,         // ended within the wait; see exit_code
    still_running,  // started and still going after the wait (reaped in the background)
    not_found,      // no such program
    failed,         // could not be started for another reason; see detail
  };
  Outcome outcome = Outcome::failed;
  int exit_code = -1;  // for `exited`; 128 + signal when killed by one
  std::string detail;
};

struct CommandOptions {
  std::optional<std::string> input;                  // written to the program's standard input
  std::optional<std::filesystem::path> working_dir;  // else the service's own
  std::chrono::milliseconds wait{3000};
};

// Runs `argv` directly (fork/exec through posix_spawnp, no shell), with standard output and
// error discarded, no inherited descriptors beyond the standard three, and standard input
// from `input` or /dev/null. Waits up to options.wait for the program to end.
CommandResult run_command(const std::vector<std::string>& argv, const CommandOptions& options);

}  // namespace quillmere
