/*
 * Picks and loads theme PNGs for file listings. icon_name_for() maps a name through type_key() and
 * a table of extensions to an icon name; png_base64() then looks for that icon in the theme's size
 * folders in order of preference, reads the first file found, encodes it with libsodium and
 * memoises the answer, misses included, under one mutex.
 */
#include "files/icons.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "files/content_type.h"

namespace quillmere {
namespace {

// The size folders probed, each named like 48x48 under the theme folder.
constexpr std::array kThemeSizes{16, 22, 24, 32, 48, 64, 96, 256, 512};

const std::unordered_map<std::string, std::string>& icon_by_key() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, std::string>;
    // emplace keeps the first icon given for a key, so ts, listed under video before scripts, maps
    // to video-x-generic.
    auto add = [t](const char* icon, std::initializer_list<const char*> keys) {
      for (const char* key : keys) t->emplace(key, icon);
    };
    add("image-x-generic", {"png", "jpg", "jpeg", "jpe", "gif", "bmp", "webp", "svg", "ico",
                            "tif", "tiff", "avif", "heic", "heif", "psd", "xcf", "raw"});
    add("audio-x-generic", {"mp3", "wav", "flac", "aac", "m4a", "ogg", "oga", "opus", "wma",
                            "mid", "midi", "ape", "aiff"});
    add("video-x-generic", {"mp4", "m4v", "webm", "ogv", "avi", "mov", "wmv", "flv", "mkv",
                            "3gp", "f4v", "mpg", "mpeg", "ts", "vob"});
    add("text-html", {"html", "htm", "xhtml", "mht", "mhtml"});
    add("text-x-script", {"sh", "bash", "zsh", "fish", "py", "pl", "rb", "js", "mjs", "ts",
                          "php", "lua", "ps1", "bat", "cmd", "c", "h", "cpp", "cc", "cxx",
                          "hpp", "java", "go", "rs", "cs", "swift", "kt", "css", "json",
                          "xml", "yaml", "yml", "toml", "sql", "vue", "makefile", "cmake"});
    add("text-x-generic", {"txt", "text", "log", "md", "markdown", "ini", "cfg", "conf",
                           "readme", "license", "srt", "vtt", "tsv"});
    add("x-office-document", {"doc", "docx", "odt", "rtf", "pdf", "epub", "wpd", "wps"});
    add("x-office-spreadsheet", {"xls", "xlsx", "ods", "csv", "xlsm", "xlsb"});
    add("x-office-presentation", {"ppt", "pptx", "odp", "pps", "ppsx", "key"});
    add("package-x-generic", {"zip", "gz", "tgz", "bz2", "xz", "7z", "rar", "tar", "zst",
                              "deb", "rpm", "jar", "cab", "iso"});
    add("application-x-executable", {"exe", "msi", "appimage", "run", "bin", "elf"});
    add("application-x-sharedlib", {"so", "dll", "dylib", "a", "o"});
    add("font-x-generic", {"ttf", "otf", "woff", "woff2", "pfb"});
    return t;
  }();
  return *table;
}

std::optional<std::string> read_base64(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  // An empty file counts as missing, so the search moves on to the next size.
  if (data.empty()) return std::nullopt;
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace

IconCache::IconCache(std::filesystem::path theme_dir) : theme_dir_(std::move(theme_dir)) {}

std::string IconCache::icon_name_for(const std::string& file_name, bool folder) {
  if (folder) return "folder";
  auto it = icon_by_key().find(type_key(file_name));
  return it == icon_by_key().end() ? "application-x-generic" : it->second;
}

std::optional<std::string> IconCache::png_base64(const std::string& icon_name, int size) {
  // The lock covers the search and the file reads, so concurrent requests for one icon read it
  // once; other callers wait meanwhile.
  std::lock_guard lock(mutex_);
  auto key = std::pair(icon_name, size);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  // Theme sizes ordered by preference: the smallest at least `size`, then the larger ones,
  // then the smaller ones from the largest down.
  std::vector<int> order(kThemeSizes.begin(), kThemeSizes.end());
  std::stable_sort(order.begin(), order.end(), [size](int a, int b) {
    bool a_big = a >= size, b_big = b >= size;
    if (a_big != b_big) return a_big;
    // For size 40 the order is 48, 64, 96, 256, 512, then 32, 24, 22, 16; above 512 every size is
    // smaller, so it runs from 512 down to 16.
    return a_big ? a < b : a > b;
  });
  std::optional<std::string> found;
  // The folder icon is looked for in the theme's places folder; every other icon is looked for
  // under mimetypes.
  const std::string folder_kind = icon_name == "folder" ? "places" : "mimetypes";
  for (int candidate : order) {
    auto file = theme_dir_ / (std::to_string(candidate) + "x" + std::to_string(candidate)) /
                folder_kind / (icon_name + ".png");
    if ((found = read_base64(file))) break;
  }
  // A miss is cached as nothing too, so an icon absent from the theme is not searched for again.
  cache_.emplace(key, found);
  return found;
}

}  // namespace quillmere
