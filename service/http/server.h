#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "auth/login_throttle.h"
#include "auth/token_store.h"
#include "config/service_config.h"
#include "files/access.h"
#include "files/icons.h"
#include "util/log.h"

namespace quillmere {

// What the name search answers for one condition: 200 {total, data} or 400 {error}.
struct SearchAnswer {
  int status = 200;
  nlohmann::json body;
};
using SearchFn = std::function<SearchAnswer(const nlohmann::json& condition)>;

// The HTTP side of quillmere-service: sign-in, the session-token check, CORS, and the
// per-file endpoints, all confined to the configured roots. Handlers run on httplib's
// worker threads; everything they share is thread-safe.
class Service {
 public:
  Service(ServiceConfig config, LogFn log, Clock clock = steady_clock_now());
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Until set, /api/search answers 503. Call before run().
  void set_search(SearchFn search) { search_ = std::move(search); }

  // Binds config.listen_address:config.port_http (port 0 picks a free one) and returns the
  // port, or throws std::runtime_error when the address cannot be bound.
  int bind();
  // Serves until stop(); returns false when serving failed.
  bool run();
  // Safe from any thread, before, during or after run().
  void stop();

  const RootSet& roots() const { return roots_; }

 private:
  void install_hooks();
  void add_session_routes();
  void add_file_routes();

  httplib::Server::HandlerResponse before_route(const httplib::Request& req, httplib::Response& res);
  void add_cors_headers(const httplib::Request& req, httplib::Response& res) const;
  // Resolves a path a request names; HttpError 400/403/404 when it may not be used.
  std::filesystem::path allowed_path(const std::string& path) const;

  void handle_login(const httplib::Request& req, httplib::Response& res);
  void handle_download(const httplib::Request& req, httplib::Response& res);
  void handle_openfile(const httplib::Request& req, httplib::Response& res);
  void handle_locate(const httplib::Request& req, httplib::Response& res);
  void handle_clipboard(const httplib::Request& req, httplib::Response& res);
  void handle_icons(const httplib::Request& req, httplib::Response& res);

  ServiceConfig config_;
  LogFn log_;
  Clock clock_;
  RootSet roots_;
  TokenStore tokens_;
  LoginThrottle throttle_;
  IconCache icons_;
  SearchFn search_;
  httplib::Server server_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace quillmere
