/*
 * Maps a file name to the media type it is served with, through a table keyed by the lower-cased
 * extension that type_key() extracts. The table is allocated with new on first use and never
 * freed, so lookups stay valid even during static destruction; text, markup and source keys all
 * share one plain-text type.
 */
#include "files/content_type.h"

#include <algorithm>
#include <unordered_map>

namespace quillmere {
namespace {

// Shared by every text-like key added below, html and js included, so these are shown as text
// rather than rendered or run.
constexpr const char* kText = "text/plain; charset=utf-8";

const std::unordered_map<std::string, std::string>& table() {
  // A function-local static initialised by a lambda: C++ guarantees the table is built once, even
  // when the first calls come from several threads at the same time.
  static const auto* types = [] {
    auto* t = new std::unordered_map<std::string, std::string>{
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"jpe", "image/jpeg"}, {"gif", "image/gif"}, {"bmp", "image/bmp"},
        {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
        {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"avif", "image/avif"},
        {"heic", "image/heic"}, {"heif", "image/heif"}, {"apng", "image/apng"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"rtf", "application/rtf"}, {"epub", "application/epub+zip"},
        {"csv", "text/csv; charset=utf-8"},
        {"mp4", "video/mp4"}, {"m4v", "video/mp4"}, {"webm", "video/webm"},
        {"ogv", "video/ogg"}, {"ogg", "audio/ogg"}, {"oga", "audio/ogg"}, {"opus", "audio/ogg"},
        {"mov", "video/quicktime"}, {"avi", "video/x-msvideo"}, {"wmv", "video/x-ms-wmv"},
        {"flv", "video/x-flv"}, {"mkv", "video/x-matroska"}, {"3gp", "video/3gpp"},
        {"f4v", "video/x-f4v"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
        {"flac", "audio/flac"}, {"aac", "audio/aac"}, {"m4a", "audio/mp4"},
        {"wma", "audio/x-ms-wma"},
        {"zip", "application/zip"}, {"gz", "application/gzip"}, {"tgz", "application/gzip"},
        {"bz2", "application/x-bzip2"}, {"xz", "application/x-xz"}, {"7z", "application/x-7z-compressed"},
        {"tar", "application/x-tar"}, {"rar", "application/vnd.rar"},
        {"wasm", "application/wasm"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
        {"ttf", "font/ttf"}, {"otf", "font/otf"},
    };
    // Everything a person reads as text, markup and scripts included: shown, never run.
    for (const char* key :
         {"txt", "text", "log", "md", "markdown", "mdown", "mkd", "mdx", "html", "htm", "xhtml",
          "xml", "json", "jsonc", "json5", "yaml", "yml", "toml", "ini", "cfg", "conf", "js",
          "mjs", "cjs", "ts", "tsx", "jsx", "vue", "css", "scss", "sass", "less", "py", "java",
          "kt", "scala", "groovy", "c", "h", "cpp", "cxx", "cc", "hpp", "hxx", "cs", "fs", "vb",
          "php", "rb", "go", "rs", "swift", "dart", "lua", "sql", "sh", "bash", "zsh", "fish",
          "bat", "cmd", "ps1", "r", "jl", "pl", "pm", "tcl", "vim", "tex", "bib", "asm", "s",
          "hs", "elm", "clj", "lisp", "scm", "ml", "erl", "ex", "exs", "nim", "zig", "cmake",
          "gradle", "srt", "vtt", "tsv", "properties", "env", "gitignore", "dockerignore",
          "readme", "license", "changelog", "authors", "todo", "makefile", "dockerfile"})
      (*t)[key] = kText;
    return t;
  }();
  return *types;
}

}  // namespace

std::string type_key(std::string_view file_name) {
  std::string key(file_name);
  // rfind makes the last dot decide: a.tar.gz gives gz, and README, with no dot, gives readme.
  auto dot = key.rfind('.');
  if (dot != std::string::npos && dot != 0) key = key.substr(dot + 1);
  else if (dot == 0) key = key.substr(1);
  // Lowering through unsigned char keeps bytes above 127 out of tolower's undefined range;
  // Photo.JPG and photo.jpg share the key jpg.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

std::string content_type_for(std::string_view file_name) {
  auto it = table().find(type_key(file_name));
  // A key missing from the table, such as a bare name that is not listed, goes out as
  // application/octet-stream.
  return it == table().end() ? "application/octet-stream" : it->second;
}

}  // namespace quillmere
