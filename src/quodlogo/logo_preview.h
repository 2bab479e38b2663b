#pragma once
#include <string>

#include "quodlogo/logo_conversion.h"

namespace quodlogo {

// The terminal bytes that show the logo as quodline's logo display does:
// its dots on the VGA graphics screen, drawn by libchafa (pixel images on
// terminals that take them, block symbols elsewhere), with the cursor left
// on the terminal's last row. outFd is the terminal written to; one that is
// not a terminal gets a symbol picture for 80 x 25 cells.
std::string PreviewBytes(const Logo& logo, int outFd);

}  // namespace quodlogo
