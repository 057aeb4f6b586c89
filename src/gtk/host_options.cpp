/*
 * Scans the arguments after the program path for the shell's flags and skips any it does not know,
 * which leaves them for the host logic. It then reads the script file, if one was named, and takes
 * the data directory from the environment.
 */
#include "host_options.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quillmere {

std::optional<HostOptions> parse_host_options(const std::vector<std::string>& args,
                                              std::string* error) {
  HostOptions options;
  std::optional<std::string> script_path;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--console-to-stdout") {
      options.shell.console_to_stdout = true;
    } else if (arg == "--version") {
      options.print_version = true;
    } else if (arg == "--inject-script") {
      // A trailing --inject-script with nothing after it is an error. Otherwise the next argument
      // is consumed as the path and not scanned as a flag.
      if (i + 1 == args.size()) {
        *error = "--inject-script needs a file";
        return std::nullopt;
      }
      script_path = args[++i];
    } else if (arg.starts_with("--inject-script=")) {
      script_path = arg.substr(std::string_view("--inject-script=").size());
    }
  }
  if (script_path) {
    std::ifstream in(*script_path, std::ios::binary);
    if (!in) {
      *error = "Cannot read the script " + *script_path;
      return std::nullopt;
    }
    options.shell.inject_script =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("QUILLMERE_DATA_DIR"); dir != nullptr && *dir != '\0') {
    options.shell.data_dir = dir;
  }
  return options;
}

}  // namespace quillmere
