#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Readers of the JSON request bodies. Each takes the raw body and returns the typed request,
// or throws HttpError 400 with a message naming the member at fault; nothing else escapes.

struct LoginRequest {
  std::string username;
  std::string password;
};
LoginRequest read_login_request(std::string_view body);

struct OpenRequest {
  std::string path;
  std::string work_folder;  // empty: the file's own folder
  bool admin = false;
};
OpenRequest read_open_request(std::string_view body);

struct ClipboardRequest {
  std::vector<std::string> files;  // at least one
  bool cut = false;                // operation 2; operation 1 is copy
};
ClipboardRequest read_clipboard_request(std::string_view body);

struct IconsRequest {
  std::vector<std::optional<std::string>> paths;  // nothing for an element that is not a text
  int size = 32;                                  // clamped to 8..512
};
inline constexpr size_t kMaxIconPaths = 10000;
IconsRequest read_icons_request(std::string_view body);

}  // namespace quillmere
