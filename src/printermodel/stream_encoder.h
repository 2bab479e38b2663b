#pragma once
#include <string>
#include <string_view>

#include "printermodel/character_tables.h"

namespace printer {

// The user's character table for a job, and whether a national set has been
// chosen in the control file at some time: the printer keeps its set until
// it is reset, so from then on a job in code page 437 or ASCII puts set 0
// back first.
struct TableChoice {
  CharacterTable table = CharacterTable::Pc437;
  bool nationalSetChosen = false;
  friend bool operator==(const TableChoice&, const TableChoice&) = default;
};

// What selects the table on the printer at the start of a job (and of each
// part of it a spooler gets on its own): ESC R n for an international set,
// ESC R 0 for the others once a national set was chosen, else nothing (code
// page 437 is what DOS files were printed with).
std::string TableSelection(const TableChoice& choice);

// Appends decoded text (platform/text_codec.h) as the printer's bytes.
//
// Printer commands in the text (control bytes, and ESC sequences with their
// parameters and data, read by the command grammar) go byte for byte. Text
// is composed (NFC) and each character goes as the table has it; one the
// table lacks but another of the sets 0 to 8 holds goes in that set, with
// ESC R n before it (once for a run of such characters, choosing the sets so
// that the switches are fewest) and the table's set again after; never
// inside a command. A character that no set holds goes as its fallback form
// (printermodel/fallback_forms.h), else as '?'; never as the byte of another
// character. A printer reset in the text (ESC @) is followed by the
// selection again, since the reset forgets it. The text ends in the table's
// own set.
void AppendForPrinter(std::string& out, std::string_view text, const TableChoice& choice);

// The same for a file in code page 437 that is read as text again (a merge
// file): commands byte for byte, the characters of code page 437 as its
// bytes, the rest as their forms or '?'; no set is switched to.
void AppendAsCodePage437(std::string& out, std::string_view text);

}  // namespace printer
