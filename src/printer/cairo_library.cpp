/*
 * Binds cairo at run time: opens the shared library by its file name, then looks up each function
 * by its symbol name. The headers give only the pointer types, through decltype, so this code
 * itself makes no link-time reference to cairo. Calls through the table have to wait until
 * OpenCairo has returned true.
 */
#include "printer/cairo_library.h"

namespace printer {
namespace {

// The interface version whose headers the program is built with.
constexpr const char* kCairoFile = "libcairo.so.2";

// The chain stops at the first symbol not found: pointers before it are set, those after it keep
// their null. A function added to CairoLibrary needs its own line here, or its pointer stays null
// though OpenCairo returns true.
bool FindAll(CairoLibrary& c, std::string& error) {
  platform::SharedLibrary& l = c.library;
  // clang-format off
  return l.Find(c.cairo_create, "cairo_create", error) &&
         l.Find(c.cairo_destroy, "cairo_destroy", error) &&
         l.Find(c.cairo_image_surface_create, "cairo_image_surface_create", error) &&
         l.Find(c.cairo_image_surface_get_data, "cairo_image_surface_get_data", error) &&
         l.Find(c.cairo_image_surface_get_stride, "cairo_image_surface_get_stride", error) &&
         l.Find(c.cairo_mask_surface, "cairo_mask_surface", error) &&
         l.Find(c.cairo_pdf_surface_create_for_stream, "cairo_pdf_surface_create_for_stream", error) &&
         l.Find(c.cairo_pdf_surface_set_metadata, "cairo_pdf_surface_set_metadata", error) &&
         l.Find(c.cairo_pdf_surface_set_size, "cairo_pdf_surface_set_size", error) &&
         l.Find(c.cairo_restore, "cairo_restore", error) &&
         l.Find(c.cairo_save, "cairo_save", error) &&
         l.Find(c.cairo_scale, "cairo_scale", error) &&
         l.Find(c.cairo_set_source_rgb, "cairo_set_source_rgb", error) &&
         l.Find(c.cairo_status_to_string, "cairo_status_to_string", error) &&
         l.Find(c.cairo_surface_destroy, "cairo_surface_destroy", error) &&
         l.Find(c.cairo_surface_finish, "cairo_surface_finish", error) &&
         l.Find(c.cairo_surface_flush, "cairo_surface_flush", error) &&
         l.Find(c.cairo_surface_mark_dirty, "cairo_surface_mark_dirty", error) &&
         l.Find(c.cairo_surface_show_page, "cairo_surface_show_page", error) &&
         l.Find(c.cairo_surface_status, "cairo_surface_status", error) &&
         l.Find(c.cairo_translate, "cairo_translate", error);
  // clang-format on
}

}  // namespace

bool OpenCairo(CairoLibrary& cairo, std::string& error) {
  // If Open fails, no symbol is looked up and the pointers are left as they were.
  return cairo.library.Open(kCairoFile, error) && FindAll(cairo, error);
}

}  // namespace printer
