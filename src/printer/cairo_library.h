#pragma once
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

#include "platform/shared_library.h"

namespace printer {

// The functions of cairo the PDF writer calls, taken from the library when
// the first PDF page is made; each is called as the library's own of that
// name.
struct CairoLibrary {
  platform::SharedLibrary library;
  decltype(&::cairo_create) cairo_create = nullptr;
  decltype(&::cairo_destroy) cairo_destroy = nullptr;
  decltype(&::cairo_image_surface_create) cairo_image_surface_create = nullptr;
  decltype(&::cairo_image_surface_get_data) cairo_image_surface_get_data = nullptr;
  decltype(&::cairo_image_surface_get_stride) cairo_image_surface_get_stride = nullptr;
  decltype(&::cairo_mask_surface) cairo_mask_surface = nullptr;
  decltype(&::cairo_pdf_surface_create_for_stream) cairo_pdf_surface_create_for_stream = nullptr;
  decltype(&::cairo_pdf_surface_set_metadata) cairo_pdf_surface_set_metadata = nullptr;
  decltype(&::cairo_pdf_surface_set_size) cairo_pdf_surface_set_size = nullptr;
  decltype(&::cairo_restore) cairo_restore = nullptr;
  decltype(&::cairo_save) cairo_save = nullptr;
  decltype(&::cairo_scale) cairo_scale = nullptr;
  decltype(&::cairo_set_source_rgb) cairo_set_source_rgb = nullptr;
  decltype(&::cairo_status_to_string) cairo_status_to_string = nullptr;
  decltype(&::cairo_surface_destroy) cairo_surface_destroy = nullptr;
  decltype(&::cairo_surface_finish) cairo_surface_finish = nullptr;
  decltype(&::cairo_surface_flush) cairo_surface_flush = nullptr;
  decltype(&::cairo_surface_mark_dirty) cairo_surface_mark_dirty = nullptr;
  decltype(&::cairo_surface_show_page) cairo_surface_show_page = nullptr;
  decltype(&::cairo_surface_status) cairo_surface_status = nullptr;
  decltype(&::cairo_translate) cairo_translate = nullptr;
};

// Loads cairo and every function above. False with one line that says why:
// "libcairo.so.2: cannot open shared object file: No such file or
// directory", "libcairo.so.2 has no cairo_create".
bool OpenCairo(CairoLibrary& cairo, std::string& error);

}  // namespace printer
