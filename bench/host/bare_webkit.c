/* A bare WebKitGTK window: the baseline of the host start-up benchmark.
 *
 *   bare_webkit DIST_DIR FIRST_PAINT_SCRIPT
 *
 * Shows DIST_DIR/index.html in a 1600x900 window, read file by file from disk through a "bench"
 * scheme (the built page asks for its assets by absolute path, which a file:// load cannot
 * resolve), with the given user script added at document start. The script's console.log output
 * reaches standard output through a "console" message handler, as `quillmere --console-to-stdout`
 * does it. Nothing else: no packing, no compression, no tray, hot keys or secrets. */
#include <string.h>
#include <webkit2/webkit2.h>

static const char *dist_dir;

static const char *content_type(const char *path) {
  static const char *types[][2] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
      {".ttf", "font/ttf"}, {".wasm", "application/wasm"}};
  for (size_t i = 0; i < G_N_ELEMENTS(types); ++i) {
    if (g_str_has_suffix(path, types[i][0])) return types[i][1];
  }
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  char *file = g_build_filename(dist_dir, path, NULL);
  gchar *body = NULL;
  gsize size = 0;
  if (strstr(path, "..") != NULL || !g_file_get_contents(file, &body, &size, NULL)) {
    g_free(file);
    file = g_build_filename(dist_dir, "index.html", NULL);
    path = "/index.html";
    if (!g_file_get_contents(file, &body, &size, NULL)) {
      GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "missing");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      g_free(file);
      return;
    }
  }
  g_free(file);
  GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)size, content_type(path));
  g_object_unref(stream);
}

static gboolean on_console(WebKitUserContentManager *manager, JSCValue *message,
                           WebKitScriptMessageReply *reply, gpointer unused) {
  (void)manager, (void)reply, (void)unused;
  char *text = jsc_value_to_string(message);
  printf("CONSOLE log %s\n", text);
  fflush(stdout);
  g_free(text);
  return FALSE;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bare_webkit DIST_DIR FIRST_PAINT_SCRIPT\n");
    return 2;
  }
  dist_dir = argv[1];
  gchar *script = NULL;
  if (!g_file_get_contents(argv[2], &script, NULL, NULL)) return 2;
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench", serve, NULL, NULL);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "console", NULL);
  g_signal_connect(content, "script-message-with-reply-received::console", G_CALLBACK(on_console),
                   NULL);
  const char *forward =
      "console.log = (...args) => window.webkit.messageHandlers.console.postMessage(args.join(' '));";
  WebKitUserScript *scripts[] = {
      webkit_user_script_new(forward, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL),
      webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL)};
  for (size_t i = 0; i < G_N_ELEMENTS(scripts); ++i) {
    webkit_user_content_manager_add_script(content, scripts[i]);
    webkit_user_script_unref(scripts[i]);
  }
  g_free(script);

  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, NULL));
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://app/index.html");
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
