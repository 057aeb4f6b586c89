/*
 * Keeps named secrets in the desktop Secret Service through libsecret's asynchronous calls,
 * falling back to an in-memory map for the rest of the session. Each lookup, store or remove
 * either answers at once from memory_ or starts a heap-allocated Call. The Call holds the
 * arguments, the caller's callback, a cancellable and a time-out that cancels the request. The
 * matching finish callback takes ownership of the Call. On a time-out or an error from outside the
 * service it switches to memory and reissues the same operation there, while a service-side error
 * goes back to the caller. Once in_memory_ is set, nothing here clears it.
 */
#include "secret_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <optional>

namespace quillmere {
namespace {

const SecretSchema* schema() {
  // Items are keyed by a single string attribute, "name"; the nullptr entry ends the attribute
  // list.
  static const SecretSchema kSchema = {
      "com.brenlocke.quillmere",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

}  // namespace

// One pending libsecret call: the operation to finish, the operation to redo in memory if the
// service does not answer, and the time-out that cancels it.
struct LibsecretStore::Call {
  LibsecretStore* store = nullptr;
  GCancellable* cancellable = nullptr;
  // Zero once the time-out has fired, so the destructor removes only a live source.
  guint timeout_source = 0;
  // Set by the time-out, so the cancellation error that follows counts as the service not
  // answering.
  bool timed_out = false;
  std::string name;
  std::string value;
  LookupDone lookup_done;
  Done done;

  ~Call() {
    // Removing the pending time-out here means it can never fire on a freed Call.
    if (timeout_source != 0) g_source_remove(timeout_source);
    g_object_unref(cancellable);
  }
};

LibsecretStore::LibsecretStore(std::function<void(std::string_view)> log, unsigned timeout_ms)
    : log_(std::move(log)), timeout_ms_(timeout_ms) {}

LibsecretStore::Call* LibsecretStore::start_call() {
  auto* call = new Call();
  call->store = this;
  call->cancellable = g_cancellable_new();
  // The time-out only cancels. The libsecret call then finishes with an error, and its callback
  // frees the Call.
  call->timeout_source = g_timeout_add(
      timeout_ms_,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        call->timeout_source = 0;
        call->timed_out = true;
        g_cancellable_cancel(call->cancellable);
        return G_SOURCE_REMOVE;
      },
      call);
  return call;
}

bool LibsecretStore::falls_back(const GError* error, bool timed_out) {
  // An error of the SECRET_ERROR domain is an answer of a running service (e.g. the user dismissed
  // the unlock prompt): reported, not a reason to leave the service.
  if (!timed_out && error->domain == SECRET_ERROR) return false;
  // The log message is written once, on the first fallback.
  if (!in_memory_) {
    in_memory_ = true;
    log_("Secret Service unavailable, keeping secrets in memory for this session");
  }
  return true;
}

void LibsecretStore::lookup(const std::string& name, LookupDone done) {
  // In memory mode the callback runs before lookup returns.
  if (in_memory_) {
    auto it = memory_.find(name);
    done(it == memory_.end() ? std::nullopt : std::optional<std::string>(it->second), std::nullopt);
    return;
  }
  Call* call = start_call();
  call->name = name;
  call->lookup_done = std::move(done);
  // From here the Call belongs to lookup_finished.
  secret_password_lookup(schema(), call->cancellable, &LibsecretStore::lookup_finished, call,
                         "name", name.c_str(), nullptr);
}

void LibsecretStore::store(const std::string& name, const std::string& value, Done done) {
  if (in_memory_) {
    memory_[name] = value;
    done(std::nullopt);
    return;
  }
  Call* call = start_call();
  call->name = name;
  call->value = value;
  call->done = std::move(done);
  const std::string label = "Quillmere: " + name;
  // Stored in the default collection under a label made from the name, e.g. "Quillmere: token".
  secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                        call->cancellable, &LibsecretStore::store_finished, call, "name",
                        name.c_str(), nullptr);
}

void LibsecretStore::remove(const std::string& name, Done done) {
  if (in_memory_) {
    memory_.erase(name);
    done(std::nullopt);
    return;
  }
  Call* call = start_call();
  call->name = name;
  call->done = std::move(done);
  secret_password_clear(schema(), call->cancellable, &LibsecretStore::remove_finished, call,
                        "name", name.c_str(), nullptr);
}

void LibsecretStore::lookup_finished(GObject*, GAsyncResult* result, gpointer data) {
  // The unique_ptr frees the Call, and with it any pending time-out, on every path out.
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(result, &error);
  if (error != nullptr) {
    const bool fallback = call->store->falls_back(error, call->timed_out);
    std::string message = error->message;
    g_error_free(error);
    if (fallback) {
      // falls_back has just set in_memory_, so this retry answers from memory_ at once; a secret
      // stored only in the service is reported as absent.
      call->store->lookup(call->name, std::move(call->lookup_done));
    } else {
      call->lookup_done(std::nullopt, message);
    }
    return;
  }
  std::optional<std::string> value;
  // A null secret without an error means no item matched, passed on as nullopt.
  if (secret != nullptr) value = secret;
  secret_password_free(secret);
  call->lookup_done(std::move(value), std::nullopt);
}

void LibsecretStore::store_finished(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  secret_password_store_finish(result, &error);
  if (error != nullptr) {
    const bool fallback = call->store->falls_back(error, call->timed_out);
    std::string message = error->message;
    g_error_free(error);
    if (fallback) {
      // The retry writes the value into memory_ and reports success to the caller.
      call->store->store(call->name, call->value, std::move(call->done));
    } else {
      call->done(message);
    }
    return;
  }
  call->done(std::nullopt);
}

void LibsecretStore::remove_finished(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  secret_password_clear_finish(result, &error);  // FALSE without error: nothing to remove
  if (error != nullptr) {
    const bool fallback = call->store->falls_back(error, call->timed_out);
    std::string message = error->message;
    g_error_free(error);
    if (fallback) {
      // The retry erases the name from memory_ and reports success even if nothing was stored
      // there.
      call->store->remove(call->name, std::move(call->done));
    } else {
      call->done(message);
    }
    return;
  }
  call->done(std::nullopt);
}

}  // namespace quillmere
