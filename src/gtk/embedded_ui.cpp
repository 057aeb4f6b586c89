/*
 * Serves the packed user interface. A request path is cut down to its file path, looked up by
 * binary search in the sorted file table, and brotli-decompressed from the shared blob into a
 * fresh string, with a content type chosen from the file's extension. Any path without a file
 * falls back to index.html, so the page's own routes still load the page.
 */
#include "embedded_ui.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quillmere {
namespace {

const EmbeddedFile* find_file(const EmbeddedUi& ui, std::string_view path) {
  // lower_bound relies on the table being sorted in the same byte order as string_view comparison;
  // with any other order, files that exist would not be found.
  auto it = std::lower_bound(ui.files.begin(), ui.files.end(), path,
                             [](const EmbeddedFile& file, std::string_view wanted) {
                               return std::string_view(file.path) < wanted;
                             });
  if (it == ui.files.end() || std::string_view(it->path) != path) return nullptr;
  return &*it;
}

std::optional<std::string> decompress(const EmbeddedUi& ui, const EmbeddedFile& file) {
  std::string body(file.size, '\0');
  // decoded is passed in as the buffer's capacity and comes back as the number of bytes written,
  // so a stream that decodes to fewer bytes than recorded is rejected too.
  std::size_t decoded = file.size;
  if (BrotliDecoderDecompress(file.compressed_size, ui.blob + file.offset, &decoded,
                              reinterpret_cast<uint8_t*>(body.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != file.size) {
    return std::nullopt;
  }
  return body;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
      {"map", "application/json"},
      {"txt", "text/plain"},
  }};
  // Only the last path component counts, so "/a.b/c" has no extension and gets
  // application/octet-stream.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot + 1));
    // The extension is lower-cased first, so "INDEX.HTML" still maps to text/html.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypes) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<UiResponse> serve_ui_path(const EmbeddedUi& ui, std::string_view path) {
  // "/search?q=1" becomes "/search", which has no file and is then answered with index.html.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = find_file(ui, path);
  if (file == nullptr) file = find_file(ui, "/index.html");
  if (file == nullptr) return std::nullopt;
  auto body = decompress(ui, *file);
  if (!body) return std::nullopt;
  // The type comes from the file actually served, so a fallback to index.html is answered as
  // text/html.
  return UiResponse{std::move(*body), std::string(content_type_for(file->path))};
}

}  // namespace quillmere
