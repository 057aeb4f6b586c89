/*
 * Converts raw request bodies into the typed request structs. Each reader first requires a JSON
 * object, then checks members with the http_util readers, so any malformed body ends as HttpError
 * 400 before a handler acts on it.
 */
#include "http/requests.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "http/http_util.h"

namespace quillmere {
namespace {
nlohmann::json object_of(std::string_view body) { return parse_json_object(body); }
}  // namespace

LoginRequest read_login_request(std::string_view body) {
  nlohmann::json json = object_of(body);
  return {required_string(json, "username"), required_string(json, "password")};
}

OpenRequest read_open_request(std::string_view body) {
  nlohmann::json json = object_of(body);
  // A missing or null work_folder becomes "", and a missing or null admin becomes false.
  return {required_string(json, "path"), optional_string(json, "work_folder", ""),
          optional_bool(json, "admin", false)};
}

ClipboardRequest read_clipboard_request(std::string_view body) {
  nlohmann::json json = object_of(body);
  ClipboardRequest request;
  auto files = json.find("files");
  // files must be present, an array, and not empty; every element must be a string.
  if (files == json.end() || !files->is_array() || files->empty())
    throw HttpError(400, "\"files\" must be a non-empty list of paths");
  for (const auto& file : *files) {
    if (!file.is_string()) throw HttpError(400, "\"files\" must be a list of texts");
    request.files.push_back(file.get<std::string>());
  }
  auto operation = json.find("operation");
  // Only the integers 1 and 2 pass; a float such as 1.0 fails is_number_integer.
  if (operation == json.end() || !operation->is_number_integer() ||
      (*operation != 1 && *operation != 2))
    throw HttpError(400, "\"operation\" must be 1 (copy) or 2 (cut)");
  request.cut = *operation == 2;
  return request;
}

IconsRequest read_icons_request(std::string_view body) {
  nlohmann::json json = object_of(body);
  IconsRequest request;
  auto paths = json.find("paths");
  if (paths == json.end() || !paths->is_array())
    throw HttpError(400, "\"paths\" must be a list of paths");
  // The length limit is checked before any element is copied.
  if (paths->size() > kMaxIconPaths)
    throw HttpError(400, "at most " + std::to_string(kMaxIconPaths) + " paths per request");
  for (const auto& path : *paths)
    request.paths.push_back(path.is_string() ? std::optional(path.get<std::string>()) : std::nullopt);
  if (auto size = json.find("size"); size != json.end() && !size->is_null()) {
    if (!size->is_number_integer()) throw HttpError(400, "\"size\" must be an integer");
    // Unsigned values are capped at 512 before the signed cast so that huge numbers cannot wrap.
    // For example 100000 gives 512, -5 gives 8 and 40 stays 40; a missing or null size keeps 32.
    int64_t value = size->is_number_unsigned()
                        ? static_cast<int64_t>(std::min<uint64_t>(size->get<uint64_t>(), 512))
                        : size->get<int64_t>();
    request.size = static_cast<int>(std::clamp<int64_t>(value, 8, 512));
  }
  return request;
}

}  // namespace quillmere
