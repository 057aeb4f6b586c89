// The page side of the shell: the "quillmere" scheme serving the embedded files, and the
// "invoke" and "console" message handlers.
#include <libsoup/soup.h>

#include <memory>

#include "embedded_ui.h"
#include "gtk_shell.h"

namespace quillmere {
namespace {

// Answers a command exactly once. A reply the host drops unanswered rejects the page's promise
// instead of leaving it pending.
class PendingReply {
 public:
  // Holds its own references to the reply and the JS context, so both stay valid when the host
  // answers after on_invoke has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  // Runs when the last shared copy goes, for example when the host drops its callback without
  // calling it; the page then gets an error in place of a result.
  ~PendingReply() {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_, "No answer from the host");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // On failure, result.json is sent as the error text. On success it is parsed as JSON in the
  // page's context, so a host result of "[1,2]" reaches the page as an array. Once answered_ is
  // set, later calls do nothing.
  void answer(const CommandResult& result) {
    if (answered_) return;
    answered_ = true;
    if (!result.ok) {
      webkit_script_message_reply_return_error_message(reply_, result.json.c_str());
      return;
    }
    JSCValue* value = jsc_value_new_from_json(context_, result.json.c_str());
    if (value == nullptr) {
      webkit_script_message_reply_return_error_message(reply_, "The host answered with invalid JSON");
      return;
    }
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

// Takes a g_malloc'd string and copies it, mapping null to empty, then frees the original.
std::string take_string(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

}  // namespace

void GtkShell::serve_request(WebKitURISchemeRequest* request, gpointer) {
  // Built on the first request and kept for the rest of the process.
  static const EmbeddedUi ui = embedded_ui();
  // Any path with no embedded file gets a not-found error.
  auto response = serve_ui_path(ui, webkit_uri_scheme_request_get_path(request));
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap so the GBytes can point at it without a copy; the free function
  // deletes it once the last reference to the bytes goes.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
  // The page's fetch() sees only headers, not the response's content type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(answer, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // These unrefs drop only this function's references; the finished request and its response keep
  // their own.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The page calls window.webkit.messageHandlers.invoke.postMessage({cmd, args}) and gets a promise.
gboolean GtkShell::on_invoke(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  // Shared, so the reply stays alive as long as any copy of the host's callback does.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));

  std::string name;
  // Missing, undefined or null args default to an empty object.
  std::string args = "{}";
  if (jsc_value_is_object(message)) {
    JSCValue* cmd = jsc_value_object_get_property(message, "cmd");
    if (jsc_value_is_string(cmd)) name = take_string(jsc_value_to_string(cmd));
    g_object_unref(cmd);
    JSCValue* value = jsc_value_object_get_property(message, "args");
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
      args = take_string(jsc_value_to_json(value, 0));
    }
    g_object_unref(value);
  }
  // Rejects a non-object message, a cmd that is missing, not a string or empty, and args whose
  // JSON conversion gives nothing.
  if (name.empty() || args.empty()) {
    pending->answer({false, "A command is an object {cmd: text, args: object}"});
    return TRUE;
  }
  if (!shell->command_handler_) {
    pending->answer({false, "Unknown command: " + name});
    return TRUE;
  }
  // The callback may run later; each copy holds pending, which keeps the reply alive until then.
  // Returning TRUE tells WebKit the reply will be answered.
  shell->command_handler_(name, args, [pending](CommandResult result) { pending->answer(result); });
  return TRUE;
}

gboolean GtkShell::on_console(WebKitUserContentManager*, JSCValue* message,
                              WebKitScriptMessageReply*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  // Each forwarded console message becomes one "CONSOLE <level> <text>" line through log.
  shell->log("CONSOLE " + take_string(jsc_value_to_string(message)));
  return FALSE;  // WebKit answers with undefined
}

}  // namespace quillmere
