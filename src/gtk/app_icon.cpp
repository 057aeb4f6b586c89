/*
 * Draws the application icon with cairo onto an ARGB image surface and hands it out two ways: as a
 * pixbuf at any requested size, or as a 64-pixel PNG written into a per-user cache directory. Both
 * share draw_icon, which draws in a fixed 64-unit space scaled to the requested size, so the two
 * outputs show the same picture.
 */
#include "app_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <glib/gstdio.h>

#include <cmath>

namespace quillmere {
namespace {

cairo_surface_t* draw_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // After this scale every coordinate below is in a 64-unit space whatever the pixel size; at size
  // 32, for example, one unit is half a pixel.
  cairo_scale(cr, size / 64.0, size / 64.0);

  // Rounded tile.
  const double r = 12;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 64 - r - 2, r + 2, r, -M_PI / 2, 0);
  cairo_arc(cr, 64 - r - 2, 64 - r - 2, r, 0, M_PI / 2);
  cairo_arc(cr, r + 2, 64 - r - 2, r, M_PI / 2, M_PI);
  cairo_arc(cr, r + 2, r + 2, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.16, 0.40, 0.78);
  cairo_fill(cr);

  // Lens and handle.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 6);
  cairo_arc(cr, 27, 27, 13, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 8);
  cairo_move_to(cr, 37, 37);
  cairo_line_to(cr, 50, 50);
  cairo_stroke(cr);

  // Only the drawing context is released here; the caller owns the returned surface and must
  // destroy it.
  cairo_destroy(cr);
  return surface;
}

}  // namespace

GdkPixbuf* app_icon_pixbuf(int size) {
  cairo_surface_t* surface = draw_icon(size);
  // The pixbuf gets its own copy of the pixels, which is why the surface can be destroyed on the
  // next line.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

std::optional<std::string> write_app_icon_dir() {
  gchar* dir = g_build_filename(g_get_user_cache_dir(), "com.brenlocke.quillmere", "icons", nullptr);
  std::string result = dir;
  g_free(dir);
  // Mode 0700 keeps the directory private to the user; when it cannot be created nothing is drawn
  // and nullopt is returned.
  if (g_mkdir_with_parents(result.c_str(), 0700) != 0) return std::nullopt;
  cairo_surface_t* surface = draw_icon(64);
  const std::string file = result + "/" + kAppIconName + ".png";
  const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) return std::nullopt;
  return result;
}

}  // namespace quillmere
