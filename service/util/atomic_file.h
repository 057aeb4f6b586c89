#pragma once

#include <filesystem>
#include <string_view>

namespace quillmere {

// Replaces `path` with `contents` so that a reader (or a crash) sees either the old file or
// the new one, never a mix: a temporary file in the same directory is written, flushed to
// disk, given the old file's permission bits (0600 for a new file) and renamed over `path`;
// the directory is then synced so the rename itself survives a crash.
// Throws std::system_error on failure; the original file is then untouched.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace quillmere
