// The host: its set-up step, the page's commands and the hot-key handler, assembled over a
// Shell. The GTK main creates the shell (main window "main" already built), a SecretStore and a
// Host, calls start(), and runs its event loop when start() returned 0:
//
//   quillmere::Host host(shell, secrets, quillmere::host_inputs_from_process(argc, argv));
//   if (int status = host.start(); status != 0) return status;
//   gtk_main();
//
// The Host must outlive the event loop: the handlers it installs in the shell refer to it. The
// shell must stay alive until the process is gone: exit_for_relaunch's safety thread calls its
// terminate() 200 ms after the command, whatever the event loop is doing by then.
#pragma once

#include <optional>
#include <string>

#include "config.h"
#include "hot_keys.h"
#include "shell.h"

namespace quillmere {

// The process facts the host reads config.json with.
using HostInputs = ConfigSource;

// Arguments (argv, program path first), the working directory and the executable's path
// (/proc/self/exe; nullopt when unreadable) of the running process.
HostInputs host_inputs_from_process(int argc, char** argv);

class Host {
 public:
  // Uses the process-wide configuration value and last hot key.
  Host(Shell& shell, SecretStore& secrets, HostInputs inputs);
  // Uses the given ones; tests pass fresh instances.
  Host(Shell& shell, SecretStore& secrets, HostInputs inputs, ConfigCell& config,
       LastHotKey& last_hot_key);

  // Installs the command and shortcut handlers in the shell and runs the set-up step. Returns 0
  // on success; when the set-up step fails it logs "Failed to setup app: <error>" and returns
  // 1, the status the process should exit with.
  int start();

  // The configuration value; the first call reads config.json.
  const Config& config();

  // The set-up step, in order: configuration, tray, hot keys, close handler of window "main".
  // Returns the tray's error text when the tray cannot be built (then nothing after it runs).
  std::optional<std::string> setup();

  // The page's commands. Every call is answered through `reply` exactly once:
  //   exit_for_relaunch {}                        -> null; the process ends within 200 ms
  //   secret_get        {"name": text}            -> the secret's text, or null when absent
  //   secret_set        {"name": text, "value": text} -> null
  //   secret_delete     {"name": text}            -> null
  // Bad arguments, a failing store and any other name ("Unknown command: <name>") are answered
  // with an error. Secret values are never logged.
  void handle_command(const std::string& name, const std::string& args_json, CommandReply reply);

  // The global-shortcut handler (on_hot_key with this host's configuration).
  void handle_shortcut(const Shortcut& shortcut, KeyState state);

 private:
  void exit_for_relaunch(CommandReply reply);

  Shell& shell_;
  SecretStore& secrets_;
  HostInputs inputs_;
  ConfigCell& config_;
  LastHotKey& last_hot_key_;
};

}  // namespace quillmere
