#pragma once
#include <chafa.h>

#include <string>

#include "platform/shared_library.h"

namespace platform {

// The functions of libchafa (and of the GLib it returns its text in) that
// the terminal picture calls, taken from the library when a picture is first
// shown; each is called as the library's own of that name.
struct ChafaLibrary {
  SharedLibrary library;
  decltype(&::chafa_canvas_config_new) chafa_canvas_config_new = nullptr;
  decltype(&::chafa_canvas_config_set_canvas_mode) chafa_canvas_config_set_canvas_mode = nullptr;
  decltype(&::chafa_canvas_config_set_cell_geometry) chafa_canvas_config_set_cell_geometry = nullptr;
  decltype(&::chafa_canvas_config_set_geometry) chafa_canvas_config_set_geometry = nullptr;
  decltype(&::chafa_canvas_config_set_pixel_mode) chafa_canvas_config_set_pixel_mode = nullptr;
  decltype(&::chafa_canvas_config_set_symbol_map) chafa_canvas_config_set_symbol_map = nullptr;
  decltype(&::chafa_canvas_config_set_work_factor) chafa_canvas_config_set_work_factor = nullptr;
  decltype(&::chafa_canvas_config_unref) chafa_canvas_config_unref = nullptr;
  decltype(&::chafa_canvas_draw_all_pixels) chafa_canvas_draw_all_pixels = nullptr;
  decltype(&::chafa_canvas_new) chafa_canvas_new = nullptr;
  decltype(&::chafa_canvas_print) chafa_canvas_print = nullptr;
  decltype(&::chafa_canvas_unref) chafa_canvas_unref = nullptr;
  decltype(&::chafa_symbol_map_add_by_tags) chafa_symbol_map_add_by_tags = nullptr;
  decltype(&::chafa_symbol_map_new) chafa_symbol_map_new = nullptr;
  decltype(&::chafa_symbol_map_unref) chafa_symbol_map_unref = nullptr;
  decltype(&::chafa_term_db_detect) chafa_term_db_detect = nullptr;
  decltype(&::chafa_term_db_get_default) chafa_term_db_get_default = nullptr;
  decltype(&::chafa_term_info_emit_cursor_to_top_left) chafa_term_info_emit_cursor_to_top_left = nullptr;
  decltype(&::chafa_term_info_emit_reset_attributes) chafa_term_info_emit_reset_attributes = nullptr;
  decltype(&::chafa_term_info_have_seq) chafa_term_info_have_seq = nullptr;
  decltype(&::chafa_term_info_unref) chafa_term_info_unref = nullptr;
  decltype(&::g_string_free) g_string_free = nullptr;
};

// Loads libchafa and every function above. False with one line that says
// why: "libchafa.so.0: cannot open shared object file: No such file or
// directory", "libchafa.so.0 has no chafa_canvas_new".
bool OpenChafa(ChafaLibrary& chafa, std::string& error);

}  // namespace platform
