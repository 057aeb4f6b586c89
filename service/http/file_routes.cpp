// Per-file endpoints: download, open, locate, clipboard and icons. Every path goes through
// allowed_path() before anything touches it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "files/byte_range.h"
#include "files/command.h"
#include "files/content_type.h"
#include "http/http_util.h"
#include "http/requests.h"
#include "http/server.h"

namespace quillmere {
namespace {

// Upper bound on each pread in the download stream; the buffer sits on the stack of the
// content-provider lambda, so each provider call uses 64 KiB of stack.
constexpr size_t kChunk = 64 * 1024;

// Types a browser shows without running anything the file holds.
bool is_passive_type(const std::string& type) {
  // SVG is left out because it can carry scripts. The "text/plain" prefix test also accepts
  // parameters such as "text/plain; charset=utf-8".
  return (type.starts_with("image/") && type != "image/svg+xml") || type.starts_with("audio/") ||
         type.starts_with("video/") || type == "application/pdf" || type.starts_with("text/plain");
}

// Builds both a quoted ASCII filename and an RFC 5987 filename* from the same bytes. For example
// "é.txt" (bytes C3 A9) gives filename="__.txt" and filename*=UTF-8''%C3%A9.txt, and "a b" gives
// "a b" and a%20b.
std::string content_disposition(const std::string& name, bool inline_view) {
  static const char* hex = "0123456789ABCDEF";
  std::string ascii, encoded;
  for (unsigned char c : name) {
    // Control bytes, DEL, the quote and the backslash become '_' so they cannot end or escape the
    // quoted string. Each non-ASCII byte becomes one '_'.
    ascii += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
    // Letters, digits and these marks are the attr-chars kept as they are; every other byte is
    // percent-encoded.
    if (std::isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High nibble first, in uppercase hex: 0x20 becomes "%20".
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return std::string(inline_view ? "inline" : "attachment") + "; filename=\"" + ascii +
         "\"; filename*=UTF-8''" + encoded;
}

// Owns a descriptor and closes it on destruction. It is held through a shared_ptr that the content
// provider captures, so the file stays open while the body streams.
struct OpenFile {
  int fd;
  explicit OpenFile(int f) : fd(f) {}
  ~OpenFile() { ::close(fd); }
};

// Text for the log and the error body. Outcomes other than exited and not_found fall back to
// result.detail.
std::string describe(const CommandResult& result, const std::string& program) {
  switch (result.outcome) {
    case CommandResult::Outcome::exited:
      return program + " ended with status " + std::to_string(result.exit_code);
    case CommandResult::Outcome::not_found: return program + " is not installed";
    default: return result.detail;
  }
}

// Converts wait_ms to milliseconds. Input and working_dir stay unset unless given.
CommandOptions command_options(int wait_ms, std::optional<std::string> input = std::nullopt,
                               std::optional<std::filesystem::path> working_dir = std::nullopt) {
  CommandOptions options;
  options.input = std::move(input);
  options.working_dir = std::move(working_dir);
  options.wait = std::chrono::milliseconds(wait_ms);
  return options;
}

// A program still running when the wait ends counts as started. An exited program counts only with
// status 0.
bool succeeded(const CommandResult& result) {
  return result.outcome == CommandResult::Outcome::still_running ||
         (result.outcome == CommandResult::Outcome::exited && result.exit_code == 0);
}

// Status for a command that did not succeed: a missing program is a missing feature (501).
int failure_status(const CommandResult& result) {
  return result.outcome == CommandResult::Outcome::not_found ? 501 : 500;
}

}  // namespace

// The regex captures everything after /api/download/, slashes included, into matches[1]. Locate
// answers both with and without the trailing slash.
void Service::add_file_routes() {
  server_.Get(R"(/api/download/([\s\S]*))", [this](const httplib::Request& req, httplib::Response& res) {
    handle_download(req, res);
  });
  server_.Post("/api/openfile", [this](const httplib::Request& req, httplib::Response& res) {
    handle_openfile(req, res);
  });
  auto locate = [this](const httplib::Request& req, httplib::Response& res) { handle_locate(req, res); };
  server_.Get("/api/locate/", locate);
  server_.Get("/api/locate", locate);
  server_.Post("/api/clipboard", [this](const httplib::Request& req, httplib::Response& res) {
    handle_clipboard(req, res);
  });
  server_.Post("/api/icons_vec", [this](const httplib::Request& req, httplib::Response& res) {
    handle_icons(req, res);
  });
}

void Service::handle_download(const httplib::Request& req, httplib::Response& res) {
  const std::string requested = req.matches[1];
  std::filesystem::path path = allowed_path(requested);

  // The checks below run on the opened descriptor, so they describe the very file that is
  // streamed. O_CLOEXEC keeps it out of launched programs.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Every open failure, missing file included, answers 403.
  if (fd < 0) throw HttpError(403, "the file cannot be read");
  // Wrapped at once so that any later throw closes the descriptor.
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw HttpError(500, "the file cannot be read");
  if (S_ISDIR(st.st_mode)) throw HttpError(400, "a folder cannot be downloaded");
  if (!S_ISREG(st.st_mode)) throw HttpError(400, "only regular files can be downloaded");
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const std::string name = path.filename().string();
  const std::string type = content_type_for(name);

  // `inline=1` asks to show the file in place (a viewer frame) rather than save it; only
  // passive types are shown, and everything else keeps an opaque origin with scripts off.
  const bool inline_view = req.get_param_value("inline") == "1" && is_passive_type(type);
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("Content-Disposition", content_disposition(name, inline_view));
  res.set_header("X-Content-Type-Options", "nosniff");
  if (!inline_view) res.set_header("Content-Security-Policy", "sandbox");
  res.set_header("Cache-Control", "private, no-cache");

  ByteRange range = parse_byte_range(req.get_header_value("Range"), size);
  // Without a Range header the whole file is sent, whatever the parser made of the empty value.
  if (!req.has_header("Range")) range.kind = ByteRange::Kind::whole;
  if (range.kind == ByteRange::Kind::unsatisfiable) {
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    send_error(res, 416, "the requested range lies outside the file");
    return;
  }
  uint64_t first = 0, length = size;
  res.status = 200;
  if (range.kind == ByteRange::Kind::part) {
    first = range.first;
    // The range is inclusive: "bytes=100-199" of a 1000-byte file gives first 100 and length 100,
    // with Content-Range "bytes 100-199/1000".
    length = range.last - range.first + 1;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.last) + "/" + std::to_string(size));
  }
  // An empty file or an empty range gets an empty body and no provider.
  if (length == 0) {
    res.set_content("", type);
    return;
  }
  // Streamed in chunks: a large file is never held in memory.
  res.set_content_provider(
      length, type, [file, first](size_t offset, size_t want, httplib::DataSink& sink) {
        char buffer[kChunk];
        // Reads at most kChunk bytes even when httplib asks for more.
        ssize_t n = ::pread(file->fd, buffer, std::min(want, kChunk),
                            static_cast<off_t>(first + offset));
        if (n <= 0) return false;  // truncated underneath us: end the connection
        return sink.write(buffer, static_cast<size_t>(n));
      });
}

void Service::handle_openfile(const httplib::Request& req, httplib::Response& res) {
  OpenRequest request = read_open_request(req.body);
  std::filesystem::path path = allowed_path(request.path);
  const bool admin = request.admin;
  // An empty work_folder means the file's parent; a given one must also pass allowed_path and be a
  // folder.
  std::filesystem::path folder =
      request.work_folder.empty() ? path.parent_path() : allowed_path(request.work_folder);
  if (!std::filesystem::is_directory(folder)) throw HttpError(400, "work_folder is not a folder");

  std::vector<std::string> argv =
      expand_command(config_.open_command, {{"path", path.string()}}, path.string());
  if (admin) {
    // Administrator mode needs a configured elevation command whose first word find_program
    // locates; otherwise 501.
    if (config_.elevate_command.empty() || !find_program(config_.elevate_command.front()))
      throw HttpError(501, "opening as administrator is not available: no elevation command is "
                           "installed or configured");
    // The elevation command's words come first, and the open command follows as its arguments.
    argv.insert(argv.begin(), config_.elevate_command.begin(), config_.elevate_command.end());
  }
  CommandResult result =
      run_command(argv, command_options(config_.action_wait_ms, std::nullopt, folder));
  log_(std::string(admin ? "open as administrator " : "open ") + printable(path.string()) + ": " +
       (succeeded(result) ? "started" : printable(describe(result, argv.front()))));
  if (!succeeded(result)) throw HttpError(failure_status(result), describe(result, argv.front()));
  send_json(res, 200, {{"ok", true}});
}

void Service::handle_locate(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_param("path")) throw HttpError(400, "the query parameter \"path\" is missing");
  std::filesystem::path path = allowed_path(req.get_param_value("path"));
  const std::map<std::string, std::string> values{
      {"path", path.string()}, {"uri", file_uri(path)}, {"parent", path.parent_path().string()}};
  const CommandOptions options = command_options(config_.action_wait_ms);

  std::vector<std::string> argv = expand_command(config_.locate_command, values, path.string());
  CommandResult result = run_command(argv, options);
  // The fallback runs only when it is configured. Its result replaces the first one for the log
  // and the answer, and it is expanded with the parent folder.
  if (!succeeded(result) && !config_.locate_fallback_command.empty()) {
    log_("locate " + printable(path.string()) + ": " + printable(describe(result, argv.front())) +
         "; opening the folder");
    argv = expand_command(config_.locate_fallback_command, values, path.parent_path().string());
    result = run_command(argv, options);
  }
  log_("locate " + printable(path.string()) + ": " +
       (succeeded(result) ? "started" : printable(describe(result, argv.front()))));
  if (!succeeded(result)) throw HttpError(failure_status(result), describe(result, argv.front()));
  send_json(res, 200, {{"ok", true}});
}

void Service::handle_clipboard(const httplib::Request& req, httplib::Response& res) {
  // Failures carry `message` as well: the client shows that text.
  auto fail = [&res](int status, const std::string& message) {
    send_json(res, status, {{"error", message}, {"message", message}});
  };
  // HttpError is caught here so failures carry `message`; other exceptions still reach the
  // server's exception handler.
  try {
    ClipboardRequest request = read_clipboard_request(req.body);
    const std::string verb = request.cut ? "cut" : "copy";

    // GNOME's clipboard format for files: the operation, then one file URI per line.
    std::string payload = verb;
    // Each file must pass allowed_path, so one bad path fails the whole request before any command
    // runs. Two files give three lines with no trailing newline.
    for (const auto& file : request.files) payload += "\n" + file_uri(allowed_path(file));
    std::vector<std::string> argv =
        expand_command(config_.clipboard_command, {{"operation", verb}}, std::nullopt);
    // The payload is passed as the command's input text.
    CommandResult result = run_command(argv, command_options(config_.action_wait_ms, payload));
    log_("clipboard " + verb + " of " + std::to_string(request.files.size()) + " file(s): " +
         (succeeded(result) ? "done" : printable(describe(result, argv.front()))));
    if (!succeeded(result)) return fail(failure_status(result), describe(result, argv.front()));
    send_json(res, 200, {{"ok", true}});
  } catch (const HttpError& e) {
    fail(e.status(), e.what());
  }
}

// Answers one status object per input path, in input order, instead of failing the whole request.
// It calls roots_.resolve directly so that each path gets its own verdict.
void Service::handle_icons(const httplib::Request& req, httplib::Response& res) {
  IconsRequest request = read_icons_request(req.body);
  nlohmann::json icons = nlohmann::json::array();
  for (const auto& item : request.paths) {
    if (!item) {
      icons.push_back({{"status", "invalid_path"}});
      continue;
    }
    const std::string& text = *item;
    auto resolved = roots_.resolve(text);
    if (resolved.verdict != RootSet::Verdict::allowed) {
      // missing becomes not_found and outside becomes forbidden; invalid and not_absolute both
      // become invalid_path.
      const char* status = resolved.verdict == RootSet::Verdict::missing   ? "not_found"
                           : resolved.verdict == RootSet::Verdict::outside ? "forbidden"
                                                                           : "invalid_path";
      icons.push_back({{"status", status}});
      continue;
    }
    std::error_code ec;
    // The error_code form does not throw; on an error the entry is treated as a file.
    bool folder = std::filesystem::is_directory(resolved.path, ec);
    std::string name = std::filesystem::path(text).filename().string();
    // A path ending in '/' has an empty filename, as in "/home/u/docs/", so the resolved path's
    // name ("docs") is used.
    if (name.empty()) name = resolved.path.filename().string();
    auto png = icons_.png_base64(IconCache::icon_name_for(name, folder), request.size);
    if (!png) {
      icons.push_back({{"status", "no_icon"}});
      continue;
    }
    icons.push_back({{"status", "success"}, {"format", "png"}, {"data", *png}});
  }
  send_json(res, 200, {{"icons", icons}});
}

}  // namespace quillmere
