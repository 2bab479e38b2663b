/*
 * Loads libcups at run time and fills a CupsLibrary with pointers to the functions the program
 * calls, so a machine without CUPS can still start the program. The library file is opened first,
 * then each function is looked up in it by name; the first step that fails ends the work and
 * leaves its reason in error. The pointers may be called only after OpenCups has returned true.
 */
#include "platform/cups_library.h"

namespace platform {
namespace {

// The interface version of CUPS 2, whose headers the program is built with.
constexpr const char* kCupsFile = "libcups.so.2";

// The chain of && stops at the first function that is not found, so error names that one and the
// pointers after it stay null. A function added to CupsLibrary needs its line here too: without it
// OpenCups still succeeds and the first call goes through a null pointer.
bool FindAll(CupsLibrary& c, std::string& error) {
  SharedLibrary& l = c.library;
  // clang-format off
  return l.Find(c.cupsCancelJob2, "cupsCancelJob2", error) &&
         l.Find(c.cupsCopyDestInfo, "cupsCopyDestInfo", error) &&
         l.Find(c.cupsCreateJob, "cupsCreateJob", error) &&
         l.Find(c.cupsDoRequest, "cupsDoRequest", error) &&
         l.Find(c.cupsEncryption, "cupsEncryption", error) &&
         l.Find(c.cupsFindDestDefault, "cupsFindDestDefault", error) &&
         l.Find(c.cupsFinishDocument, "cupsFinishDocument", error) &&
         l.Find(c.cupsFreeDestInfo, "cupsFreeDestInfo", error) &&
         l.Find(c.cupsFreeDests, "cupsFreeDests", error) &&
         l.Find(c.cupsGetDests2, "cupsGetDests2", error) &&
         l.Find(c.cupsGetNamedDest, "cupsGetNamedDest", error) &&
         l.Find(c.cupsGetOption, "cupsGetOption", error) &&
         l.Find(c.cupsLastError, "cupsLastError", error) &&
         l.Find(c.cupsLastErrorString, "cupsLastErrorString", error) &&
         l.Find(c.cupsServer, "cupsServer", error) &&
         l.Find(c.cupsStartDocument, "cupsStartDocument", error) &&
         l.Find(c.cupsWriteRequestData, "cupsWriteRequestData", error) &&
         l.Find(c.httpAssembleURIf, "httpAssembleURIf", error) &&
         l.Find(c.httpClose, "httpClose", error) &&
         l.Find(c.httpConnect2, "httpConnect2", error) &&
         l.Find(c.ippAddString, "ippAddString", error) &&
         l.Find(c.ippAddStrings, "ippAddStrings", error) &&
         l.Find(c.ippDelete, "ippDelete", error) &&
         l.Find(c.ippErrorString, "ippErrorString", error) &&
         l.Find(c.ippFindAttribute, "ippFindAttribute", error) &&
         l.Find(c.ippGetBoolean, "ippGetBoolean", error) &&
         l.Find(c.ippGetCount, "ippGetCount", error) &&
         l.Find(c.ippGetInteger, "ippGetInteger", error) &&
         l.Find(c.ippGetStatusCode, "ippGetStatusCode", error) &&
         l.Find(c.ippGetString, "ippGetString", error) &&
         l.Find(c.ippNewRequest, "ippNewRequest", error) &&
         l.Find(c.ippPort, "ippPort", error) &&
         l.Find(c.pwgMediaForLegacy, "pwgMediaForLegacy", error) &&
         l.Find(c.pwgMediaForPWG, "pwgMediaForPWG", error);
  // clang-format on
}

}  // namespace

// On false the struct may be partly filled, so the caller has to drop it, as CupsJob::Connect does
// by keeping its copy only after success.
bool OpenCups(CupsLibrary& cups, std::string& error) {
  return cups.library.Open(kCupsFile, error) && FindAll(cups, error);
}

}  // namespace platform
