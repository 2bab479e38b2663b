#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "platform/shared_library.h"

namespace quodlogo {

// The functions of gdk-pixbuf and of the GLib behind it that the decoders
// of the other raster formats and of SVG call, taken from the library in
// the decoding process when such an image is decoded: the program itself,
// and the decoding of a PNG, never load them. Each is called as the
// library's own of that name.
struct PixbufLibrary {
  platform::SharedLibrary library;
  decltype(&::g_error_free) g_error_free = nullptr;
  decltype(&::g_free) g_free = nullptr;
  decltype(&::g_object_unref) g_object_unref = nullptr;
  decltype(&::g_signal_add_emission_hook) g_signal_add_emission_hook = nullptr;
  decltype(&::g_signal_connect_data) g_signal_connect_data = nullptr;
  decltype(&::g_signal_lookup) g_signal_lookup = nullptr;
  decltype(&::g_signal_remove_emission_hook) g_signal_remove_emission_hook = nullptr;
  decltype(&::g_type_class_ref) g_type_class_ref = nullptr;
  decltype(&::g_type_class_unref) g_type_class_unref = nullptr;
  decltype(&::g_value_get_int) g_value_get_int = nullptr;
  decltype(&::g_value_get_object) g_value_get_object = nullptr;
  decltype(&::gdk_pixbuf_error_quark) gdk_pixbuf_error_quark = nullptr;
  decltype(&::gdk_pixbuf_format_get_name) gdk_pixbuf_format_get_name = nullptr;
  decltype(&::gdk_pixbuf_get_bits_per_sample) gdk_pixbuf_get_bits_per_sample = nullptr;
  decltype(&::gdk_pixbuf_get_has_alpha) gdk_pixbuf_get_has_alpha = nullptr;
  decltype(&::gdk_pixbuf_get_height) gdk_pixbuf_get_height = nullptr;
  decltype(&::gdk_pixbuf_get_n_channels) gdk_pixbuf_get_n_channels = nullptr;
  decltype(&::gdk_pixbuf_get_option) gdk_pixbuf_get_option = nullptr;
  decltype(&::gdk_pixbuf_get_rowstride) gdk_pixbuf_get_rowstride = nullptr;
  decltype(&::gdk_pixbuf_get_width) gdk_pixbuf_get_width = nullptr;
  decltype(&::gdk_pixbuf_loader_close) gdk_pixbuf_loader_close = nullptr;
  decltype(&::gdk_pixbuf_loader_get_format) gdk_pixbuf_loader_get_format = nullptr;
  decltype(&::gdk_pixbuf_loader_get_pixbuf) gdk_pixbuf_loader_get_pixbuf = nullptr;
  decltype(&::gdk_pixbuf_loader_get_type) gdk_pixbuf_loader_get_type = nullptr;
  decltype(&::gdk_pixbuf_loader_new) gdk_pixbuf_loader_new = nullptr;
  decltype(&::gdk_pixbuf_loader_new_with_type) gdk_pixbuf_loader_new_with_type = nullptr;
  decltype(&::gdk_pixbuf_loader_set_size) gdk_pixbuf_loader_set_size = nullptr;
  decltype(&::gdk_pixbuf_loader_write) gdk_pixbuf_loader_write = nullptr;
  decltype(&::gdk_pixbuf_read_pixels) gdk_pixbuf_read_pixels = nullptr;
};

// Loads gdk-pixbuf and every function above (the GLib ones come with it).
// False with one line that says why: "images other than PNG cannot be
// decoded: libgdk_pixbuf-2.0.so.0: cannot open shared object file: No such
// file or directory".
bool OpenPixbuf(PixbufLibrary& pixbuf, std::string& error);

}  // namespace quodlogo
