// /api/ver, /api/agreement, /api/login and /api/search.
#include "auth/password.h"
#include "http/http_util.h"
#include "http/requests.h"
#include "http/server.h"
#include "http/version.h"

namespace quillmere {

// The first three routes are public in before_route; /api/search needs a valid token.
void Service::add_session_routes() {
  server_.Get("/api/ver", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, {{"ver", kServiceVersion}});
  });
  server_.Get("/api/agreement", [this](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, {{"agreement", config_.agreement_html}});
  });
  server_.Post("/api/login", [this](const httplib::Request& req, httplib::Response& res) {
    handle_login(req, res);
  });
  server_.Post("/api/search", [this](const httplib::Request& req, httplib::Response& res) {
    // The body is parsed before search_ is checked, so a malformed body gets 400 even when search
    // is unavailable.
    nlohmann::json condition = parse_json_object(req.body);
    if (!search_) throw HttpError(503, "the search index is not available");
    SearchAnswer answer = search_(condition);
    // Status and body come from the search function unchanged.
    send_json(res, answer.status, answer.body);
  });
}

void Service::handle_login(const httplib::Request& req, httplib::Response& res) {
  auto [username, password] = read_login_request(req.body);
  // Lockout and failure counts are kept per remote address.
  const std::string& address = req.remote_addr;

  // Checked before the password so that a locked-out address learns nothing from guesses.
  if (auto wait = throttle_.locked_for(address)) {
    // Retry-After carries the remaining lockout in seconds.
    res.set_header("Retry-After", std::to_string(wait->count()));
    send_error(res, 429, "too many failed sign-ins; try again in " + std::to_string(wait->count()) +
                             " seconds");
    return;
  }
  // Both checks always run, so the answer time does not tell which one failed.
  bool user_ok = equal_constant_time(username, config_.username);
  bool password_ok = verify_password(config_.password, password);
  if (!user_ok || !password_ok) {
    throttle_.record_failure(address);
    log_("failed sign-in from " + address);
    // With no configured password every sign-in fails here, but verify_password still ran.
    send_error(res, 401, config_.password.empty() ? "sign-in is disabled: no password is configured"
                                                  : "wrong user name or password");
    return;
  }
  throttle_.record_success(address);
  log_("signed in from " + address);
  // The token issued here is what before_route checks on later requests.
  send_json(res, 200, {{"access_token", tokens_.issue()}});
}

}  // namespace quillmere
