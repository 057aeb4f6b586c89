// The built user interface, packed into the executable by tools/pack_ui.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// One packed file: `compressed_size` brotli bytes at `offset` in the blob decompress to exactly
// `size` bytes.
struct EmbeddedFile {
  const char* path;  // request path, e.g. "/index.html"
  std::size_t size;
  std::size_t offset;
  std::size_t compressed_size;
};

struct EmbeddedUi {
  std::span<const EmbeddedFile> files;  // sorted by path
  const unsigned char* blob;
};

// Defined in the generated source.
EmbeddedUi embedded_ui();

struct UiResponse {
  std::string body;
  std::string content_type;
};

// Answers a request path of the page ("/assets/x.js", "/search?q=1"): the file with that path,
// decompressed, or "/index.html" for a path without a file (routes of the page's history). The
// query and fragment are ignored. Returns nullopt only when index.html itself is missing or a file
// does not decompress to its recorded size.
std::optional<UiResponse> serve_ui_path(const EmbeddedUi& ui, std::string_view path);

// The MIME type for a file name by its extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace quillmere
