/*
 * Fills a ChafaLibrary with function pointers taken from the libchafa shared library at run time.
 * OpenChafa opens the library and then has FindAll look up each function by name through the same
 * SharedLibrary. The first step that fails ends the work, and its message is left in error.
 */
#include "platform/chafa_library.h"

namespace platform {
namespace {

// The interface version whose headers the program is built with.
constexpr const char* kChafaFile = "libchafa.so.0";

// The && chain stops at the first name that is not found. If chafa_canvas_new is missing, the nine
// names before it have been looked up, while chafa_canvas_print and the rest keep the null they
// start with. The pointers may therefore be called only after a true result. A function added to
// the struct needs its own line here, or its pointer stays null.
bool FindAll(ChafaLibrary& c, std::string& error) {
  SharedLibrary& l = c.library;
  // clang-format off
  return l.Find(c.chafa_canvas_config_new, "chafa_canvas_config_new", error) &&
         l.Find(c.chafa_canvas_config_set_canvas_mode, "chafa_canvas_config_set_canvas_mode", error) &&
         l.Find(c.chafa_canvas_config_set_cell_geometry, "chafa_canvas_config_set_cell_geometry", error) &&
         l.Find(c.chafa_canvas_config_set_geometry, "chafa_canvas_config_set_geometry", error) &&
         l.Find(c.chafa_canvas_config_set_pixel_mode, "chafa_canvas_config_set_pixel_mode", error) &&
         l.Find(c.chafa_canvas_config_set_symbol_map, "chafa_canvas_config_set_symbol_map", error) &&
         l.Find(c.chafa_canvas_config_set_work_factor, "chafa_canvas_config_set_work_factor", error) &&
         l.Find(c.chafa_canvas_config_unref, "chafa_canvas_config_unref", error) &&
         l.Find(c.chafa_canvas_draw_all_pixels, "chafa_canvas_draw_all_pixels", error) &&
         l.Find(c.chafa_canvas_new, "chafa_canvas_new", error) &&
         l.Find(c.chafa_canvas_print, "chafa_canvas_print", error) &&
         l.Find(c.chafa_canvas_unref, "chafa_canvas_unref", error) &&
         l.Find(c.chafa_symbol_map_add_by_tags, "chafa_symbol_map_add_by_tags", error) &&
         l.Find(c.chafa_symbol_map_new, "chafa_symbol_map_new", error) &&
         l.Find(c.chafa_symbol_map_unref, "chafa_symbol_map_unref", error) &&
         l.Find(c.chafa_term_db_detect, "chafa_term_db_detect", error) &&
         l.Find(c.chafa_term_db_get_default, "chafa_term_db_get_default", error) &&
         l.Find(c.chafa_term_info_emit_cursor_to_top_left, "chafa_term_info_emit_cursor_to_top_left", error) &&
         l.Find(c.chafa_term_info_emit_reset_attributes, "chafa_term_info_emit_reset_attributes", error) &&
         l.Find(c.chafa_term_info_have_seq, "chafa_term_info_have_seq", error) &&
         l.Find(c.chafa_term_info_unref, "chafa_term_info_unref", error) &&
         // GLib, which libchafa brings with it.
         l.Find(c.g_string_free, "g_string_free", error);
  // clang-format on
}

}  // namespace

// The library has to be open before names can be looked up in it, and && keeps FindAll from
// running when Open fails.
bool OpenChafa(ChafaLibrary& chafa, std::string& error) {
  return chafa.library.Open(kChafaFile, error) && FindAll(chafa, error);
}

}  // namespace platform
