/*
 * Loads gdk-pixbuf at run time and fills a table of function pointers from it, so that the program
 * needs no link to the library. OpenPixbuf opens the library first, then FindAll looks up one
 * function after another in it. Callers use the pointers only after OpenPixbuf has returned true,
 * since a failure can leave some of them set and the rest null.
 */
#include "quodlogo/pixbuf_library.h"

namespace quodlogo {
namespace {

// The interface version whose headers the program is built with.
constexpr const char* kPixbufFile = "libgdk_pixbuf-2.0.so.0";

// The chain of && stops at the first function not found, so error is left as that lookup set it. A
// pointer added to PixbufLibrary needs its own line here, or it stays null although the opening
// succeeds.
bool FindAll(PixbufLibrary& p, std::string& error) {
  platform::SharedLibrary& l = p.library;
  // clang-format off
  return l.Find(p.g_error_free, "g_error_free", error) &&
         l.Find(p.g_free, "g_free", error) &&
         l.Find(p.g_object_unref, "g_object_unref", error) &&
         l.Find(p.g_signal_add_emission_hook, "g_signal_add_emission_hook", error) &&
         l.Find(p.g_signal_connect_data, "g_signal_connect_data", error) &&
         l.Find(p.g_signal_lookup, "g_signal_lookup", error) &&
         l.Find(p.g_signal_remove_emission_hook, "g_signal_remove_emission_hook", error) &&
         l.Find(p.g_type_class_ref, "g_type_class_ref", error) &&
         l.Find(p.g_type_class_unref, "g_type_class_unref", error) &&
         l.Find(p.g_value_get_int, "g_value_get_int", error) &&
         l.Find(p.g_value_get_object, "g_value_get_object", error) &&
         l.Find(p.gdk_pixbuf_error_quark, "gdk_pixbuf_error_quark", error) &&
         l.Find(p.gdk_pixbuf_format_get_name, "gdk_pixbuf_format_get_name", error) &&
         l.Find(p.gdk_pixbuf_get_bits_per_sample, "gdk_pixbuf_get_bits_per_sample", error) &&
         l.Find(p.gdk_pixbuf_get_has_alpha, "gdk_pixbuf_get_has_alpha", error) &&
         l.Find(p.gdk_pixbuf_get_height, "gdk_pixbuf_get_height", error) &&
         l.Find(p.gdk_pixbuf_get_n_channels, "gdk_pixbuf_get_n_channels", error) &&
         l.Find(p.gdk_pixbuf_get_option, "gdk_pixbuf_get_option", error) &&
         l.Find(p.gdk_pixbuf_get_rowstride, "gdk_pixbuf_get_rowstride", error) &&
         l.Find(p.gdk_pixbuf_get_width, "gdk_pixbuf_get_width", error) &&
         l.Find(p.gdk_pixbuf_loader_close, "gdk_pixbuf_loader_close", error) &&
         l.Find(p.gdk_pixbuf_loader_get_format, "gdk_pixbuf_loader_get_format", error) &&
         l.Find(p.gdk_pixbuf_loader_get_pixbuf, "gdk_pixbuf_loader_get_pixbuf", error) &&
         l.Find(p.gdk_pixbuf_loader_get_type, "gdk_pixbuf_loader_get_type", error) &&
         l.Find(p.gdk_pixbuf_loader_new, "gdk_pixbuf_loader_new", error) &&
         l.Find(p.gdk_pixbuf_loader_new_with_type, "gdk_pixbuf_loader_new_with_type", error) &&
         l.Find(p.gdk_pixbuf_loader_set_size, "gdk_pixbuf_loader_set_size", error) &&
         l.Find(p.gdk_pixbuf_loader_write, "gdk_pixbuf_loader_write", error) &&
         l.Find(p.gdk_pixbuf_read_pixels, "gdk_pixbuf_read_pixels", error);
  // clang-format on
}

}  // namespace

// The && keeps FindAll from running on a library that did not open. Whichever of the two fails,
// its reason is put behind the same opening words, so the user learns which images are affected.
bool OpenPixbuf(PixbufLibrary& pixbuf, std::string& error) {
  if (pixbuf.library.Open(kPixbufFile, error) && FindAll(pixbuf, error)) return true;
  error = "images other than PNG cannot be decoded: " + error;
  return false;
}

}  // namespace quodlogo
