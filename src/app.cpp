// The host's set-up step and the page's commands.
#include "app.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "json_text.h"
#include "tray.h"

namespace quillmere {
namespace {

// The text member `key` of a command's arguments, or nullopt (with *error set) when the
// arguments are not an object holding it as a text.
std::optional<std::string> text_argument(const std::string& command, const nlohmann::json& args,
                                         const char* key, std::string* error) {
  // contains is checked before args[key], so the const lookup only ever sees a key that exists.
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    *error = "Invalid arguments for " + command + ": expected a text member \"" + key + "\"";
    return std::nullopt;
  }
  return args[key].get<std::string>();
}

CommandResult failure(std::string message) { return {false, std::move(message)}; }

}  // namespace

// Failures are not reported: a failed current_path leaves working_directory empty and a failed
// read_symlink leaves executable unset.
HostInputs host_inputs_from_process(int argc, char** argv) {
  HostInputs inputs;
  for (int i = 0; i < argc; ++i) inputs.args.emplace_back(argv[i]);
  std::error_code error;
  inputs.working_directory = std::filesystem::current_path(error);
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) inputs.executable = std::move(executable);
  return inputs;
}

// Delegates with the process-wide config cell and last-hot-key state.
Host::Host(Shell& shell, SecretStore& secrets, HostInputs inputs)
    : Host(shell, secrets, std::move(inputs), process_config(), process_last_hot_key()) {}

Host::Host(Shell& shell, SecretStore& secrets, HostInputs inputs, ConfigCell& config,
           LastHotKey& last_hot_key)
    : shell_(shell),
      secrets_(secrets),
      inputs_(std::move(inputs)),
      config_(config),
      last_hot_key_(last_hot_key) {}

const Config& Host::config() {
  // Log lines produced while the config is read go to the shell's log.
  return config_.get(inputs_, [this](std::string_view line) { shell_.log(line); });
}

int Host::start() {
  shell_.set_command_handler(
      [this](const std::string& name, const std::string& args_json, CommandReply reply) {
        handle_command(name, args_json, std::move(reply));
      });
  shell_.set_shortcut_handler(
      [this](const Shortcut& shortcut, KeyState state) { handle_shortcut(shortcut, state); });
  // The handlers stay installed even when setup fails; the failure is logged and the start returns
  // exit code 1.
  if (std::optional<std::string> error = setup()) {
    shell_.log("Failed to setup app: " + *error);
    return 1;
  }
  return 0;
}

std::optional<std::string> Host::setup() {
  const Config& config = this->config();
  if (std::optional<std::string> error = build_tray(shell_)) return error;
  register_hot_keys(shell_, config);
  // The close handler is attached only when a window named "main" exists.
  if (Window* window = shell_.find_window("main")) attach_close_handler(*window);
  return std::nullopt;
}

void Host::handle_shortcut(const Shortcut& shortcut, KeyState state) {
  on_hot_key(shell_, config(), last_hot_key_, shortcut, state);
}

void Host::exit_for_relaunch(CommandReply reply) {
  shell_.log("exit_for_relaunch invoked");
  // When request_exit returns false the process is ended at once.
  if (!shell_.request_exit(0)) shell_.terminate(0);
  // The orderly exit may hang (a blocked web view, say); the process ends 200 ms later anyway.
  Shell& shell = shell_;
  // The detached thread holds a reference to the Shell, so the Shell must outlive these 200 ms.
  std::thread([&shell] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shell.terminate(0);
  }).detach();
  reply({true, "null"});
}

void Host::handle_command(const std::string& name, const std::string& args_json, CommandReply reply) {
  if (name == "exit_for_relaunch") {
    exit_for_relaunch(std::move(reply));
    return;
  }
  if (name != "secret_get" && name != "secret_set" && name != "secret_delete") {
    reply(failure("Unknown command: " + name));
    return;
  }
  // Invalid JSON gives a discarded value rather than an exception; it is not an object, so
  // text_argument reports the error.
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  std::string error;
  const std::optional<std::string> entry = text_argument(name, args, "name", &error);
  if (!entry) {
    reply(failure(error));
    return;
  }
  // Shared by secret_set and secret_delete; it takes its own copy of reply.
  auto done = [reply](std::optional<std::string> store_error) {
    reply(store_error ? failure(*store_error) : CommandResult{true, "null"});
  };
  if (name == "secret_get") {
    // A missing secret is answered with "null", a found one with its JSON-quoted text.
    secrets_.lookup(*entry, [reply](std::optional<std::string> value, std::optional<std::string> store_error) {
      if (store_error) reply(failure(*store_error));
      else reply({true, value ? json_quote(*value) : "null"});
    });
  } else if (name == "secret_set") {
    // The value member is required only for secret_set.
    const std::optional<std::string> value = text_argument(name, args, "value", &error);
    if (!value) {
      reply(failure(error));
      return;
    }
    secrets_.store(*entry, *value, done);
  } else {
    secrets_.remove(*entry, done);
  }
}

}  // namespace quillmere
