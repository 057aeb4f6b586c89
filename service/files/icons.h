#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

// PNG icons from an installed icon theme (Adwaita by default), chosen by file type: folders
// get "folder", files a MIME-type icon picked from their extension. Each (icon, size) is
// read once and kept base64-encoded in memory. Thread-safe.
class IconCache {
 public:
  explicit IconCache(std::filesystem::path theme_dir);

  // The theme's icon name for a file or folder of this name.
  static std::string icon_name_for(const std::string& file_name, bool folder);

  // Base64 PNG of `icon_name` at the theme size closest to `size` (preferring larger), or
  // nothing when the theme has no such PNG.
  std::optional<std::string> png_base64(const std::string& icon_name, int size);

 private:
  std::filesystem::path theme_dir_;
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::optional<std::string>> cache_;
};

}  // namespace quillmere
