#pragma once
#include <string>

namespace printer {

// Creates a new file for a document and never overwrites one: when the name
// is taken, a number goes before the extension, the first that is free:
// letter.pdf, letter-1.pdf, letter-2.pdf ... The name is claimed by the
// creation itself, so two programs started together get different files.
// Returns the open file descriptor and the name used, or -1 and the reason.
int CreateNumberedFile(const std::string& name, std::string& used, std::string& error);

// The n-th numbered form of a name: "letter.pdf", 2 gives "letter-2.pdf";
// a name without an extension gets the number at its end.
std::string NumberedName(const std::string& name, int n);

// A file for a document held back until the run ends well: created in
// $TMPDIR (else /tmp) and unlinked at once, so it goes when it is closed,
// however the run ends. The descriptor, or -1 and the reason.
int CreateHeldFile(std::string& error);

// Copies a held file from its start to fd; false with errno set.
bool CopyHeldFile(int held, int fd);

}  // namespace printer
