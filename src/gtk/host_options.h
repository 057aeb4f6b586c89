// Options of the `quillmere` executable that belong to the shell. config.json's options
// ("--config-path", "--config") are read by the host logic from the same arguments.
//
//   --console-to-stdout     write the page's console messages and uncaught errors to standard
//                           output as "CONSOLE <level> <text>" lines (for tests and debugging)
//   --inject-script FILE    add FILE's JavaScript to the page at document start (test hook)
//   --version               print "quillmere 0.1.0" and exit
//   QUILLMERE_DATA_DIR      environment: directory for the web view's persistent data (local
//                           store, caches) instead of $XDG_DATA_HOME/com.brenlocke.quillmere
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gtk_shell.h"

namespace quillmere {

inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kBundleId = "com.brenlocke.quillmere";

struct HostOptions {
  ShellOptions shell;
  bool print_version = false;
};

// Reads the options from the process arguments (program path first) and the environment. Returns
// nullopt and sets *error when an option is unusable (a script file that cannot be read, an
// option missing its value).
std::optional<HostOptions> parse_host_options(const std::vector<std::string>& args,
                                              std::string* error);

}  // namespace quillmere
