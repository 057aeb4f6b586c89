#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quillmere {

// Thrown by handlers for an answer with an error status; the server turns it into
// {"error": message} (plus the same text as `message` where a client reads that).
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

void send_json(httplib::Response& res, int status, const nlohmann::json& body);
void send_error(httplib::Response& res, int status, const std::string& message);

// The request body as a JSON object; HttpError 400 when it is not valid JSON or not an object.
nlohmann::json parse_json_object(std::string_view body);

// Typed member access for request bodies; HttpError 400 naming the member when the type is
// wrong, or when a required member is missing.
std::string required_string(const nlohmann::json& body, const char* name);
std::string optional_string(const nlohmann::json& body, const char* name, std::string fallback);
bool optional_bool(const nlohmann::json& body, const char* name, bool fallback);

// Reason phrase used as the error text of answers that carry no body of their own.
std::string status_text(int status);

}  // namespace quillmere
