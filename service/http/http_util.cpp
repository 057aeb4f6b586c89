/*
 * Common response and request-body helpers. send_json writes every JSON answer and send_error
 * wraps a message as {"error": ...}. parse_json_object and the typed member readers turn bad input
 * into HttpError 400, and status_text supplies reason phrases for bodiless error answers.
 */
#include "http/http_util.h"

#include "http/compression.h"

namespace quillmere {

void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  // Invalid UTF-8 in a file name must not make the answer throw: it is replaced.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

void send_error(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, {{"error", message}});
}

nlohmann::json parse_json_object(std::string_view text) {
  // With exceptions off, bad JSON yields a discarded value instead of throwing; it is checked
  // next.
  nlohmann::json body = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) throw HttpError(400, "the request body is not valid JSON");
  if (!body.is_object()) throw HttpError(400, "the request body must be a JSON object");
  return body;
}

std::string required_string(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  // A missing member, null, or any non-string all give the same 400.
  if (it == body.end() || !it->is_string())
    throw HttpError(400, std::string("\"") + name + "\" must be a text");
  return it->get<std::string>();
}

std::string optional_string(const nlohmann::json& body, const char* name, std::string fallback) {
  auto it = body.find(name);
  // null counts as absent, so the fallback is returned.
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw HttpError(400, std::string("\"") + name + "\" must be a text");
  return it->get<std::string>();
}

bool optional_bool(const nlohmann::json& body, const char* name, bool fallback) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw HttpError(400, std::string("\"") + name + "\" must be true or false");
  return it->get<bool>();
}

std::string status_text(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "sign-in required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 414: return "request address too long";
    case 416: return "range not satisfiable";
    case 429: return "too many requests";
    case 500: return "internal error";
    case 501: return "not available";
    case 503: return "service unavailable";
    // Unlisted codes read as "error " plus the number, for example "error 418".
    default: return "error " + std::to_string(status);
  }
}

}  // namespace quillmere
