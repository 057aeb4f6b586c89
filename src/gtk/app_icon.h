// The application icon (a magnifying glass over a page), drawn with cairo so that no image loader
// or installed icon theme is needed.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>

namespace quillmere {

inline constexpr const char* kAppIconName = "quillmere";

// A new reference to the icon at `size` x `size` pixels.
GdkPixbuf* app_icon_pixbuf(int size);

// Writes "<dir>/quillmere.png" (64 px) and returns dir, for hosts that load the tray icon by name
// from a theme path. dir is under the user's cache directory. nullopt when it cannot be written.
std::optional<std::string> write_app_icon_dir();

}  // namespace quillmere
