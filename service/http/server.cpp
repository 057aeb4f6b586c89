#include "http/server.h"

#include <algorithm>
#include <thread>

#include "http/compression.h"
#include "http/http_util.h"

namespace quillmere {
namespace {

bool is_public(const std::string& path) {
  return path == "/api/ver" || path == "/api/agreement" || path == "/api/login";
}

std::string request_value(const httplib::Request& req, const char* name) {
  if (req.has_header(name)) return req.get_header_value(name);
  if (req.has_param(name)) return req.get_param_value(name);
  return {};
}

}  // namespace

Service::Service(ServiceConfig config, LogFn log, Clock clock)
    : config_(std::move(config)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      roots_(config_.drive_list.value_or(std::vector<std::string>{}), log_),
      tokens_(std::chrono::seconds(config_.token_ttl_seconds), clock_),
      throttle_(config_.login_free_attempts, std::chrono::seconds(config_.login_lockout_seconds),
                std::chrono::seconds(config_.login_lockout_max_seconds), clock_),
      icons_(config_.icon_theme_dir) {
  install_hooks();
  add_session_routes();
  add_file_routes();
}

Service::~Service() { stop(); }

void Service::install_hooks() {
  server_.set_payload_max_length(config_.max_body_bytes);
  // Answers are written as headers and body; without this, a kept-alive connection waits for
  // the client's delayed acknowledgement (about 40 ms) before the body of a small answer leaves.
  server_.set_tcp_nodelay(true);
  // One line per request; the query (which may hold a session token) is never written.
  server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    log_(req.method + " " + printable(req.path) + " " + std::to_string(res.status));
  });
  server_.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return before_route(req, res); });
  server_.set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        add_cors_headers(req, res);
        compress_json_answer(req, res);
      });
  server_.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send_error(res, res.status, status_text(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_.set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const HttpError& e) {
          send_error(res, e.status(), e.what());
        } catch (const std::exception& e) {
          log_("internal error on " + req.method + " " + printable(req.path) + ": " + printable(e.what()));
          send_error(res, 500, "internal error");
        } catch (...) {
          log_("internal error on " + req.method + " " + printable(req.path));
          send_error(res, 500, "internal error");
        }
      });
}

httplib::Server::HandlerResponse Service::before_route(const httplib::Request& req,
                                                       httplib::Response& res) {
  using HR = httplib::Server::HandlerResponse;
  // Ranges are answered by the download handler itself (exact 206/416 semantics); the
  // request object is ours for the duration of the call, only handed to us as const.
  const_cast<httplib::Request&>(req).ranges.clear();

  if (req.method == "OPTIONS") {
    res.status = 204;
    return HR::Handled;
  }
  if (!req.path.starts_with("/api/") || is_public(req.path)) return HR::Unhandled;

  // Opened addresses (downloads) cannot carry headers, so only they may bring the token in
  // the query; everything else sends the Authorization header.
  std::string token = req.get_header_value("Authorization");
  if (token.empty() && req.path.starts_with("/api/download/"))
    token = req.get_param_value("Authorization");
  if (!tokens_.is_valid(token)) {
    send_error(res, 401, token.empty() ? "sign-in required" : "the session has expired or is not valid");
    return HR::Handled;
  }

  std::string server = request_value(req, "x-proxy");
  if (!server.empty() && server != "local" && server != config_.server_name) {
    send_error(res, 404, "unknown server " + server);
    return HR::Handled;
  }
  return HR::Unhandled;
}

void Service::add_cors_headers(const httplib::Request& req, httplib::Response& res) const {
  // No cookies are ever used, so echoing the caller's origin grants nothing beyond the token.
  std::string origin = req.get_header_value("Origin");
  // httplib hands header values over percent-decoded; echo only plain printable text.
  if (!std::all_of(origin.begin(), origin.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
    origin.clear();
  res.set_header("Access-Control-Allow-Origin", origin.empty() ? "*" : origin);
  if (!origin.empty()) res.set_header("Vary", "Origin");
  res.set_header("Access-Control-Allow-Headers", "Authorization, x-proxy, Content-Type, Range");
  res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE");
  res.set_header("Access-Control-Expose-Headers",
                 "Content-Disposition, Content-Range, Content-Length, Accept-Ranges");
  res.set_header("Access-Control-Max-Age", "600");
}

std::filesystem::path Service::allowed_path(const std::string& path) const {
  auto resolved = roots_.resolve(path);
  switch (resolved.verdict) {
    case RootSet::Verdict::allowed: return resolved.path;
    case RootSet::Verdict::invalid: throw HttpError(400, "the path is empty or not valid");
    case RootSet::Verdict::not_absolute: throw HttpError(400, "the path must be absolute");
    case RootSet::Verdict::missing: throw HttpError(404, "no such file or folder: " + path);
    case RootSet::Verdict::outside: break;
  }
  throw HttpError(403, "the path is outside the indexed folders");
}

int Service::bind() {
  int port = config_.port_http;
  if (port == 0) {
    port = server_.bind_to_any_port(config_.listen_address);
    if (port < 0) throw std::runtime_error("cannot listen on " + config_.listen_address);
  } else if (!server_.bind_to_port(config_.listen_address, port)) {
    throw std::runtime_error("cannot listen on " + config_.listen_address + ":" + std::to_string(port));
  }
  return port;
}

bool Service::run() {
  running_ = true;
  if (stop_requested_) {
    finished_ = true;
    return true;
  }
  bool ok = server_.listen_after_bind();
  finished_ = true;
  return ok;
}

void Service::stop() {
  // httplib ignores stop() until its loop has started; wait for that when run() was called.
  stop_requested_ = true;
  while (running_ && !finished_ && !server_.is_running()) std::this_thread::yield();
  server_.stop();
}

}  // namespace quillmere
