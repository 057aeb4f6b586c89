// A recording Shell, Window and SecretStore for the host logic's tests. The window keeps a
// small state (visible, minimised) that its operations change, and every operation is written to
// `ops` so tests can compare whole sequences.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell.h"

namespace quillmere::testing {

class FakeWindow : public Window {
 public:
  bool visible = true;
  bool minimized = false;
  bool visible_fails = false;    // is_visible answers with an error
  bool minimized_fails = false;  // is_minimized answers with an error
  std::vector<std::string> ops;
  std::function<bool()> close_handler;

  Answer is_visible() override {
    return visible_fails ? Answer{false, "no answer"} : Answer{visible, std::nullopt};
  }
  Answer is_minimized() override {
    return minimized_fails ? Answer{false, "no answer"} : Answer{minimized, std::nullopt};
  }
  void show() override { ops.push_back("show"); visible = true; }
  void hide() override { ops.push_back("hide"); visible = false; }
  void unminimize() override { ops.push_back("unminimize"); minimized = false; }
  void maximize() override { ops.push_back("maximize"); }
  void set_focus() override { ops.push_back("focus"); }
  void set_always_on_top(bool on_top) override { ops.push_back(on_top ? "on_top" : "not_on_top"); }
  void on_close_requested(std::function<bool()> handler) override { close_handler = std::move(handler); }
};

// Thrown by FakeShell::terminate on the test's own thread, so the test goes on.
struct Terminated : std::runtime_error {
  explicit Terminated(int status) : std::runtime_error("terminated"), status(status) {}
  int status;
};

class FakeShell : public Shell {
 public:
  std::unique_ptr<FakeWindow> main = std::make_unique<FakeWindow>();  // reset() for "no window"
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::string> lines;
  std::vector<std::pair<Shortcut, std::string>> registered;
  std::map<std::string, std::string> register_errors;  // shortcut text -> facility error
  std::function<void(const Shortcut&, KeyState)> shortcut_handler;
  CommandHandler command_handler;
  std::optional<TraySpec> tray;
  std::optional<std::string> tray_error;
  std::optional<std::string> folder;
  std::string folder_error = "no file manager";
  bool exit_delivered = true;
  std::vector<int> exit_requests;

  Window* find_window(std::string_view label) override { return label == "main" ? main.get() : nullptr; }
  bool emit_event(std::string_view name, std::string_view payload) override {
    events.emplace_back(name, payload);
    return true;
  }
  std::optional<std::string> register_shortcut(const Shortcut& shortcut, std::string_view text) override {
    if (auto it = register_errors.find(std::string(text)); it != register_errors.end()) return it->second;
    registered.emplace_back(shortcut, text);
    return std::nullopt;
  }
  void set_shortcut_handler(std::function<void(const Shortcut&, KeyState)> handler) override {
    shortcut_handler = std::move(handler);
  }
  void set_command_handler(CommandHandler handler) override { command_handler = std::move(handler); }
  std::optional<std::string> build_tray(TraySpec spec) override {
    if (tray_error) return tray_error;
    tray = std::move(spec);
    return std::nullopt;
  }
  std::optional<std::string> current_folder(std::string* error) override {
    if (!folder) *error = folder_error;
    return folder;
  }
  bool request_exit(int status) override {
    exit_requests.push_back(status);
    return exit_delivered;
  }
  void log(std::string_view line) override { lines.emplace_back(line); }

  // Records the call and wakes wait_for_terminate(). On the thread that made the fake it throws
  // Terminated; on any other thread (the host's safety-exit thread) it parks that thread for
  // good, touching nothing of the fake after the wake-up.
  [[noreturn]] void terminate(int status) override {
    const bool on_owner = std::this_thread::get_id() == owner_;
    {
      // Notified under the lock: once the waiting test wakes it may destroy the fake.
      std::lock_guard lock(mutex_);
      terminations_.emplace_back(status, on_owner);
      cv_.notify_all();
    }
    if (on_owner) throw Terminated(status);
    while (true) std::this_thread::sleep_for(std::chrono::hours(1));
  }

  // Blocks until terminate has been called `count` times; returns (status, from owner thread).
  std::vector<std::pair<int, bool>> wait_for_terminate(std::size_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return terminations_.size() >= count; });
    return terminations_;
  }

  // The events, one "name payload" text each, for whole-sequence comparisons.
  std::vector<std::string> event_texts() const {
    std::vector<std::string> texts;
    for (const auto& [name, payload] : events) texts.push_back(name + " " + payload);
    return texts;
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::pair<int, bool>> terminations_;
};

// Completes every call at once, from an in-memory map; `failure` makes every call fail.
class FakeSecretStore : public SecretStore {
 public:
  std::map<std::string, std::string> entries;
  std::optional<std::string> failure;

  void lookup(const std::string& name, LookupDone done) override {
    if (failure) return done(std::nullopt, failure);
    auto it = entries.find(name);
    done(it == entries.end() ? std::nullopt : std::optional(it->second), std::nullopt);
  }
  void store(const std::string& name, const std::string& value, Done done) override {
    if (failure) return done(failure);
    entries[name] = value;
    done(std::nullopt);
  }
  void remove(const std::string& name, Done done) override {
    if (failure) return done(failure);
    entries.erase(name);
    done(std::nullopt);
  }
};

}  // namespace quillmere::testing
