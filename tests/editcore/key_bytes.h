/*
 * Builds the byte strings that stand for keys: a plain key is one byte and an extended key is a
 * zero byte followed by its scan code, so a script is made by joining them with +.
 */
#pragma once
// Key bytes as the engine reads them, for the editor rigs' key scripts.
#include <string>

#include "support/test_support.h"

namespace key_bytes {

inline std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
// Keeps the low five bits, so both cases give the same control byte: K (0x4B) and k (0x6B) become
// 0x0B.
inline std::string Ctrl(char letter) { return std::string(1, static_cast<char>(letter & 0x1F)); }
inline const std::string kEnter = "\r";
inline const std::string kEscape = "\x1b";
inline const std::string kLeft = Ext(75), kRight = Ext(77), kUp = Ext(72), kDown = Ext(80);
inline const std::string kHome = Ext(71), kEnd = Ext(79), kPgUp = Ext(73), kPgDn = Ext(81);
inline const std::string kDel = Ext(83), kBackspace = "\x08", kTab = "\x09", kIns = Ext(82);
inline const std::string kCtrlLeft = Ext(115), kCtrlRight = Ext(116);
inline const std::string kCtrlPgUp = Ext(132), kCtrlPgDn = Ext(118);
inline const std::string kF1 = Ext(59);

using testing_support::Repeat;

}  // namespace key_bytes
