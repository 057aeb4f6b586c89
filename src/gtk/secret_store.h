// Secrets in the desktop's Secret Service (libsecret), schema "com.brenlocke.quillmere" with the
// attribute "name". When no Secret Service answers (no session bus, no service, or no answer
// within a few seconds, e.g. a locked keyring waiting on a prompt nobody sees), the store logs one
// line and keeps secrets in memory for the rest of the session. Secret values are never logged.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

#include "shell.h"

namespace quillmere {

class LibsecretStore final : public SecretStore {
 public:
  // `log` writes one line; used once, when falling back to memory.
  explicit LibsecretStore(std::function<void(std::string_view)> log, unsigned timeout_ms = 3000);

  void lookup(const std::string& name, LookupDone done) override;
  void store(const std::string& name, const std::string& value, Done done) override;
  void remove(const std::string& name, Done done) override;

  bool in_memory() const { return in_memory_; }

 private:
  struct Call;
  static void lookup_finished(GObject*, GAsyncResult* result, gpointer call);
  static void store_finished(GObject*, GAsyncResult* result, gpointer call);
  static void remove_finished(GObject*, GAsyncResult* result, gpointer call);

  Call* start_call();
  // True when the error means no Secret Service answered; then switches to memory.
  bool falls_back(const GError* error, bool timed_out);

  std::function<void(std::string_view)> log_;
  unsigned timeout_ms_;
  bool in_memory_ = false;
  std::map<std::string, std::string> memory_;
};

}  // namespace quillmere
