#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
// term.h declares the terminfo routines, and also a macro for every
// capability; those that clash with names here go again.
#include <ncursesw/term.h>
#undef columns
#undef lines

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/ending_signals.h"
#include "platform/key_decoder.h"
#include "platform/program_exit.h"
#include "platform/terminal_graphics.h"

namespace platform {
namespace {

// A lone ESC byte counts as the Escape key when nothing follows it within
// this time; terminals send the rest of a sequence at once.
constexpr std::int64_t kEscapeTimeoutMs = 40;
// A terminal sends a whole paste at once; when its end mark has not come
// after this long without input, it was lost, and keys count as typed again.
constexpr std::int64_t kPasteTimeoutMs = 1000;
// How long a terminal asked to take the PC's screen size has to do so.
constexpr std::int64_t kSizeAnswerMs = 500;

// While the program owns the terminal, the keypad sends its own sequences
// (so that its Enter differs from Ctrl+J, and the terminfo key strings hold)
// and pastes arrive between marks.
constexpr std::string_view kPasteModeOn = "\x1b[?2004h";
constexpr std::string_view kPasteModeOff = "\x1b[?2004l";

// Signal handlers can reach nothing but static data, so what they need to
// give the terminal back and to take it again is prepared while the program
// owns it: the modes it had and the program's modes, the bytes that leave
// the program's screen (pastes and keypad back to normal, attributes reset,
// cursor shown, alternate screen left) and the bytes that return to it.
struct SignalBytes {
  char bytes[512] = {};
  std::size_t length = 0;

  void Set(std::string_view text) {
    length = std::min(text.size(), sizeof bytes);
    std::memcpy(bytes, text.data(), length);
  }
  void WriteTo(int fd) const {
    const ssize_t written = write(fd, bytes, length);
    (void)written;
  }
};

// The signals of a crash. The terminal is given back, and the signal then
// ends the program as it would have: with the handler that was there before
// (a sanitizer's, which reports the crash) or the default action.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
// A stack overflow leaves no stack for the handler to run on.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

struct EmergencyRestore {
  int fd = -1;
  termios saved{};
  termios programMode{};
  SignalBytes leave;
  SignalBytes retake;
  // The window-size request that gives the terminal back the size it had,
  // set only while the size is the one the program asked for.
  char sizeRestore[32] = {};
  volatile sig_atomic_t sizeRestoreLength = 0;
  volatile sig_atomic_t armed = 0;
  // The terminal is lent to a child program. A signal that ends the program
  // meanwhile ends the child first, which gives the terminal back itself;
  // one that had to be killed could not, so the program does.
  volatile sig_atomic_t lent = 0;
  struct sigaction crashActionsBefore[std::size(kCrashSignals)] = {};
  alignas(16) char signalStack[kSignalStackBytes] = {};
};

EmergencyRestore emergency;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t continuePending = 0;
int wakeWriteFd = -1;

void Wake() {
  if (wakeWriteFd < 0) return;
  const char byte = 'w';
  const ssize_t written = write(wakeWriteFd, &byte, 1);
  (void)written;
}

void RestoreInEmergency() {
  if (!emergency.armed && !(emergency.lent && ChildKilledAfterLimit())) return;
  emergency.armed = 0;
  emergency.lent = 0;
  emergency.leave.WriteTo(emergency.fd);
  const auto sizeLength = static_cast<std::size_t>(emergency.sizeRestoreLength);
  const ssize_t written = write(emergency.fd, emergency.sizeRestore, sizeLength);
  (void)written;
  tcsetattr(emergency.fd, TCSANOW, &emergency.saved);
}

void EndOnSignal(int sig) {
  RunEndingSignalAction(sig);
  RestoreInEmergency();
  WriteEndingSignalNote();
  signal(sig, SIG_DFL);
  raise(sig);
}

void CrashOnSignal(int sig, siginfo_t* info, void*) {
  RestoreInEmergency();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] != sig) continue;
    const struct sigaction& before = emergency.crashActionsBefore[i];
    const bool handled =
        (before.sa_flags & SA_SIGINFO) != 0 || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN);
    if (handled) {
      sigaction(sig, &before, nullptr);
    } else {
      signal(sig, SIG_DFL);
    }
  }
  // A fault recurs when the faulting instruction runs again; a signal that
  // was sent (kill, abort) has to be sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// ^Z of a shell's job control (or any SIGTSTP): the terminal is handed back
// in the state it had, the program stops, and when it continues it takes
// the terminal again and has the screen drawn anew.
void StopOnSignal(int) {
  const int savedErrno = errno;
  const bool owned = emergency.armed != 0;
  if (owned) {
    // A shell may take the terminal before this runs (when it saw another
    // process of the job stop); its modes come back all the same.
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    emergency.leave.WriteTo(emergency.fd);
    tcsetattr(emergency.fd, TCSANOW, &emergency.saved);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (owned) {
    tcsetattr(emergency.fd, TCSANOW, &emergency.programMode);
    emergency.retake.WriteTo(emergency.fd);
    continuePending = 1;
    Wake();
  }
  errno = savedErrno;
}

void NoteResize(int) {
  const int savedErrno = errno;
  resizePending = 1;
  Wake();
  errno = savedErrno;
}

[[noreturn]] void TerminateAfterRestore() {
  RestoreInEmergency();
  std::abort();
}

}  // namespace
}  // namespace platform

// A sanitizer's runtime calls this callback when it has reported a fault,
// before it ends the program; without a sanitizer the function is absent.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace platform {
namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string TerminfoString(const char* name) {
  std::string cap(name);
  const char* value = tigetstr(cap.data());
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// Terminfo strings may ask for padding ("$<2>"), which only the terminfo
// output routine understands; its output is collected here. The routine
// takes a plain function, so the target is a pointer set for the one call.
std::string* terminfoTarget = nullptr;

int CollectTerminfoByte(int byte) {
  terminfoTarget->push_back(static_cast<char>(byte));
  return byte;
}

std::string TerminfoOutput(const std::string& sequence) {
  std::string out;
  if (sequence.empty()) return out;
  terminfoTarget = &out;
  tputs(sequence.c_str(), 1, CollectTerminfoByte);
  terminfoTarget = nullptr;
  return out;
}

std::string TerminfoOutputOf(const char* name) { return TerminfoOutput(TerminfoString(name)); }

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The PC's colour order (blue = 1, red = 4) against the terminal's (red = 1,
// blue = 4); brown is the terminal's dark yellow.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourDepth { kNone, kEight, kSixteen };

struct CellLook {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool blank = false;
};

// Colour pairs are numbered background * colours + foreground. Pair 0 is
// the terminal's fixed pair; it is declared light grey on black, the PC's
// normal attribute, and black on black takes the number 7 instead.
short PairNumber(int fg, int bg, int colours) {
  const int number = bg * colours + fg;
  if (number == 0) return COLOR_WHITE;
  if (number == COLOR_WHITE) return 0;
  return static_cast<short>(number);
}

// Without colours the PC's monochrome adapter is the model: bright is bold,
// a background is reverse video, blue (1) is underlined, black on black is
// invisible.
CellLook MonochromeLook(std::uint8_t attr) {
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  CellLook look;
  if (bg != 0) look.attrs |= A_REVERSE;
  if ((attr & 8) != 0) look.attrs |= A_BOLD;
  if (fg == 1 && bg == 0) look.attrs |= A_UNDERLINE;
  if ((attr & 0x80) != 0) look.attrs |= A_BLINK;
  look.blank = fg == 0 && bg == 0;
  return look;
}

CellLook LookOf(std::uint8_t attr, ColourDepth depth) {
  if (depth == ColourDepth::kNone) return MonochromeLook(attr);
  CellLook look;
  const int bg = kPcToAnsi[(attr >> 4) & 7];
  int fg = kPcToAnsi[attr & 7];
  const bool bright = (attr & 8) != 0;
  if (depth == ColourDepth::kSixteen) {
    if (bright) fg += 8;
    look.pair = PairNumber(fg, bg, 16);
  } else {
    if (bright) look.attrs |= A_BOLD;
    look.pair = PairNumber(fg, bg, 8);
  }
  if ((attr & 0x80) != 0) look.attrs |= A_BLINK;
  return look;
}

constexpr std::uint8_t kNormalAttribute = 0x07;

// The terminal's own strings for keys, where terminfo has them. kf13 and on
// are the function keys with Shift, Ctrl and Alt (xterm's numbering).
struct FunctionKeyBlock {
  int firstNumber;
  int modifiers;
};

constexpr FunctionKeyBlock kFunctionKeyBlocks[] = {{1, 0}, {13, kShift}, {25, kCtrl}, {49, kAlt}};

constexpr NamedKey kFunctionKeys[] = {NamedKey::kF1, NamedKey::kF2,  NamedKey::kF3,  NamedKey::kF4,
                                      NamedKey::kF5, NamedKey::kF6,  NamedKey::kF7,  NamedKey::kF8,
                                      NamedKey::kF9, NamedKey::kF10, NamedKey::kF11, NamedKey::kF12};

struct TerminfoKey {
  const char* name;
  NamedKey key;
  int modifiers;
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"khome", NamedKey::kHome, 0},      {"kend", NamedKey::kEnd, 0},        {"kich1", NamedKey::kInsert, 0},
    {"kdch1", NamedKey::kDelete, 0},    {"kpp", NamedKey::kPageUp, 0},      {"knp", NamedKey::kPageDown, 0},
    {"kcuu1", NamedKey::kUp, 0},        {"kcud1", NamedKey::kDown, 0},      {"kcub1", NamedKey::kLeft, 0},
    {"kcuf1", NamedKey::kRight, 0},     {"kcbt", NamedKey::kBackTab, 0},    {"kHOM", NamedKey::kHome, kShift},
    {"kEND", NamedKey::kEnd, kShift},   {"kLFT", NamedKey::kLeft, kShift},  {"kRIT", NamedKey::kRight, kShift},
    {"kIC", NamedKey::kInsert, kShift}, {"kDC", NamedKey::kDelete, kShift},
};

// ncurses' extended names for modified keys: the base name and a digit for
// the modifiers (3 Alt, 5 Ctrl).
struct ExtendedKey {
  const char* base;
  NamedKey key;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {"kUP", NamedKey::kUp},     {"kDN", NamedKey::kDown},   {"kLFT", NamedKey::kLeft},   {"kRIT", NamedKey::kRight},
    {"kHOM", NamedKey::kHome},  {"kEND", NamedKey::kEnd},   {"kPRV", NamedKey::kPageUp}, {"kNXT", NamedKey::kPageDown},
    {"kIC", NamedKey::kInsert}, {"kDC", NamedKey::kDelete},
};

struct ExtendedSuffix {
  const char* digit;
  int modifiers;
};

constexpr ExtendedSuffix kExtendedSuffixes[] = {{"3", kAlt}, {"5", kCtrl}};

void AddTerminfoKeys(KeyDecoder& decoder) {
  for (const FunctionKeyBlock& block : kFunctionKeyBlocks) {
    for (int i = 0; i < 12; ++i) {
      const std::string name = "kf" + std::to_string(block.firstNumber + i);
      decoder.AddSequence(TerminfoString(name.c_str()), NamedKeystroke(kFunctionKeys[i], block.modifiers));
    }
  }
  for (const TerminfoKey& key : kTerminfoKeys) {
    decoder.AddSequence(TerminfoString(key.name), NamedKeystroke(key.key, key.modifiers));
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    for (const ExtendedSuffix& suffix : kExtendedSuffixes) {
      const std::string name = std::string(key.base) + suffix.digit;
      decoder.AddSequence(TerminfoString(name.c_str()), NamedKeystroke(key.key, suffix.modifiers));
    }
  }
}

// What ncurses sends for its normal attribute: pair 0, declared light grey
// on black.
std::string NormalAttributes(bool colours) {
  std::string normal = TerminfoOutputOf("sgr0");
  if (!colours) return normal;
  const std::string foreground = TerminfoString("setaf");
  const std::string background = TerminfoString("setab");
  if (!foreground.empty()) normal += TerminfoOutput(tiparm(foreground.c_str(), COLOR_WHITE));
  if (!background.empty()) normal += TerminfoOutput(tiparm(background.c_str(), COLOR_BLACK));
  return normal;
}

// What the program sends when it takes the terminal and before it hands it back.
std::string OwnTerminal() { return TerminfoOutputOf("smkx") + std::string(kPasteModeOn); }
std::string ReleaseTerminal() { return std::string(kPasteModeOff) + TerminfoOutputOf("rmkx"); }

// The window operation of xterm that sets the size in characters.
std::string SizeRequest(int columns, int rows) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// One terminal, shared by the keyboard and the display: input has to be read
// while the display waits for a resize, and the display has to be redrawn
// while the keyboard waits for a key.
class TerminalSession {
 public:
  TerminalSession(ScreenMemory& screen, const Graphics& graphics);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  bool HasColours() const { return depth_ != ColourDepth::kNone; }
  bool ShowsPixels() { return Renderer().UsesPixels(geometry_); }

  void Present();
  void Suspend();
  void Resume();

  bool KeyWaiting();
  Keystroke ReadKey();
  void WaitForKey();
  bool LastKeyPasted() const { return lastKeyPasted_; }
  void DropPaste();

 private:
  [[noreturn]] void RefuseTerminal();
  bool CanAddressTheCursor();
  void OpenCurses();
  void SetRawMode();
  void SetUpColours();
  void PrepareEmergencyRestore();
  std::string LeaveBytes() const;
  TerminalGraphics& Renderer();
  void InstallSignalHandlers();
  void Install(int sig, const struct sigaction& action);
  void RestoreSignalHandlers();

  void RetakeAfterStop();
  void DrainWakePipe();
  void HandleResize();
  void ReadGeometry();
  bool TooSmall() const { return geometry_.columns < kScreenColumns || geometry_.rows < kScreenRows; }
  void AskForTheScreenSize();
  void KeepSizeRestoreWhileGranted();
  void WriteSizeRestore();
  void Invalidate();
  void ShowSizeMessage();
  void PresentText();
  void PresentGraphics();
  void LeaveGraphics();
  void DrawCell(int column, int row);
  void PlaceCursor();
  bool CursorUnchanged() const;
  void PaintBlank(std::uint8_t attr);

  bool KeyReady() const { return !tooSmall_ && decoder_.HasKey(); }
  void Pump(int timeoutMs);
  void ReadInput();
  void DiscardKeys();
  void DropKeysBehindNotice();
  void DiscardTypedAhead();
  void DropPastedKeys();
  int TimeoutLeft(std::int64_t timeoutMs) const;
  int WaitLimit() const;

  ScreenMemory& screen_;
  const Graphics& graphics_;
  SCREEN* curses_ = nullptr;
  int inFd_ = STDIN_FILENO;
  int outFd_ = STDOUT_FILENO;
  int wakePipe_[2] = {-1, -1};
  struct SignalBefore {
    int sig;
    struct sigaction action;
  };
  std::vector<SignalBefore> signalsBefore_;
  ColourDepth depth_ = ColourDepth::kNone;
  std::unique_ptr<TerminalGraphics> renderer_;
  std::string normalAttributes_;
  std::string ownBytes_;
  std::string releaseBytes_;
  TerminalGeometry geometry_;
  KeyDecoder decoder_;
  std::int64_t lastInputMs_ = 0;
  bool lastKeyPasted_ = false;
  // Pasted keys are dropped as they come until the paste has ended.
  bool droppingPaste_ = false;
  bool sizeRequested_ = false;
  TerminalGeometry grantedSize_;

  std::array<std::uint8_t, kScreenBytes> shown_{};
  bool shownValid_ = false;
  bool cursorKnown_ = false;
  bool cursorShown_ = false;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  bool tooSmall_ = false;
  bool messageShown_ = false;
  bool graphicsShown_ = false;
  bool graphicsStale_ = true;
  std::uint64_t graphicsGeneration_ = 0;
  bool suspended_ = false;
};

TerminalSession::TerminalSession(ScreenMemory& screen, const Graphics& graphics)
    : screen_(screen), graphics_(graphics) {
  if (!isatty(inFd_) || !isatty(outFd_)) {
    throw ProgramExit{1,
                      "The terminal console needs a terminal on standard input and output "
                      "(QUODLINE_CONSOLE=headless runs without one)."};
  }
  // ncursesw draws the box characters only in a UTF-8 character set.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  tcgetattr(inFd_, &emergency.saved);
  emergency.fd = outFd_;
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw ProgramExit{1, "terminal: no pipe for resize signals"};
  wakeWriteFd = wakePipe_[1];
  // Our handlers go in first, so that ncurses leaves these signals to us.
  InstallSignalHandlers();
  OpenCurses();
  AddTerminfoKeys(decoder_);
  normalAttributes_ = NormalAttributes(HasColours());
  ownBytes_ = OwnTerminal();
  releaseBytes_ = ReleaseTerminal();
  PrepareEmergencyRestore();
  WriteAll(outFd_, ownBytes_);
  resizePending = 1;
}

TerminalSession::~TerminalSession() {
  emergency.armed = 0;
  emergency.lent = 0;
  if (!suspended_) {
    if (graphicsShown_) WriteAll(outFd_, renderer_->Remove());
    WriteAll(outFd_, releaseBytes_);
    endwin();
  }
  delscreen(curses_);
  tcsetattr(inFd_, TCSANOW, &emergency.saved);
  WriteSizeRestore();
  RestoreSignalHandlers();
  wakeWriteFd = -1;
  close(wakePipe_[0]);
  close(wakePipe_[1]);
}

void TerminalSession::Install(int sig, const struct sigaction& action) {
  SignalBefore before{sig, {}};
  sigaction(sig, &action, &before.action);
  signalsBefore_.push_back(before);
}

void TerminalSession::InstallSignalHandlers() {
  stack_t stack{};
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
    stack.ss_sp = emergency.signalStack;
    stack.ss_size = sizeof emergency.signalStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = NoteResize;
  action.sa_flags = SA_RESTART;
  Install(SIGWINCH, action);
  action.sa_handler = StopOnSignal;
  Install(SIGTSTP, action);
  action.sa_handler = EndOnSignal;
  action.sa_flags = 0;
  for (const int sig : EndingSignals()) Install(sig, action);
  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_sigaction = CrashOnSignal;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    sigaction(kCrashSignals[i], &crash, &emergency.crashActionsBefore[i]);
  }
  std::set_terminate(TerminateAfterRestore);
  static bool exitHooksRegistered = false;
  if (!exitHooksRegistered) {
    std::atexit(RestoreInEmergency);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(RestoreInEmergency);
    exitHooksRegistered = true;
  }
}

void TerminalSession::RestoreSignalHandlers() {
  for (const SignalBefore& before : signalsBefore_) sigaction(before.sig, &before.action, nullptr);
  signalsBefore_.clear();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    sigaction(kCrashSignals[i], &emergency.crashActionsBefore[i], nullptr);
  }
}

void TerminalSession::RefuseTerminal() {
  RestoreSignalHandlers();
  const char* term = std::getenv("TERM");
  throw ProgramExit{1, std::string("terminal: cannot use the terminal type ") + (term ? term : "(TERM not set)")};
}

// A terminal type that terminfo does not know, or one that cannot put the
// cursor at a place of the screen (dumb, hard-copy), cannot show the screen.
bool TerminalSession::CanAddressTheCursor() {
  int error = 0;
  if (setupterm(nullptr, outFd_, &error) != OK) return false;
  const bool addressable = !TerminfoString("cup").empty();
  del_curterm(cur_term);
  return addressable;
}

void TerminalSession::OpenCurses() {
  if (!CanAddressTheCursor()) RefuseTerminal();
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) RefuseTerminal();
  set_term(curses_);
  SetRawMode();
  // Screen updates must not wait for typed keys to be read.
  typeahead(-1);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  SetUpColours();
}

// ^C, ^Z, ^S, ^Q and ^V reach the program as keys, carriage returns stay
// carriage returns, and every byte is handed over as soon as it is typed.
void TerminalSession::SetRawMode() {
  raw();
  noecho();
  nonl();
  termios mode{};
  if (tcgetattr(inFd_, &mode) == 0) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(inFd_, TCSANOW, &mode);
  }
  tcgetattr(inFd_, &emergency.programMode);
  def_prog_mode();
}

void TerminalSession::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  int colours = 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
    depth_ = ColourDepth::kSixteen;
    colours = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    depth_ = ColourDepth::kEight;
    colours = 8;
  } else {
    return;
  }
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < colours; ++fg) {
      const short pair = PairNumber(fg, bg, colours);
      if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    }
  }
}

std::string TerminalSession::LeaveBytes() const {
  const std::string removal = renderer_ != nullptr ? renderer_->Remove() : std::string();
  return releaseBytes_ + removal + TerminfoOutputOf("sgr0") + TerminfoOutputOf("cnorm") + TerminfoOutputOf("rmcup");
}

// The picture's libraries are loaded for the first picture, or the first
// question whether pixels can be shown: a session that needs neither never
// loads them. The bytes that give the terminal back in an emergency then
// take pictures off it too; they are not used while they change.
TerminalGraphics& TerminalSession::Renderer() {
  if (renderer_ == nullptr) {
    renderer_ = std::make_unique<TerminalGraphics>(HasColours() ? COLORS : 0);
    const sig_atomic_t armed = emergency.armed;
    emergency.armed = 0;
    emergency.leave.Set(LeaveBytes());
    emergency.armed = armed;
  }
  return *renderer_;
}

void TerminalSession::PrepareEmergencyRestore() {
  emergency.leave.Set(LeaveBytes());
  emergency.retake.Set(TerminfoOutputOf("smcup") + ownBytes_ + normalAttributes_);
  emergency.armed = 1;
}

// The stop handler gave the terminal back and took it again behind
// ncurses' back: the cursor is shown and the screen is empty.
void TerminalSession::RetakeAfterStop() {
  continuePending = 0;
  curs_set(1);
  resizePending = 1;
}

void TerminalSession::DrainWakePipe() {
  char drain[64];
  while (read(wakePipe_[0], drain, sizeof drain) > 0) {
  }
}

void TerminalSession::ReadGeometry() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
    geometry_.columns = size.ws_col;
    geometry_.rows = size.ws_row;
    geometry_.cellWidth = size.ws_xpixel / size.ws_col;
    geometry_.cellHeight = size.ws_ypixel / size.ws_row;
  } else {
    geometry_.columns = COLS;
    geometry_.rows = LINES;
  }
}

void TerminalSession::HandleResize() {
  resizePending = 0;
  DrainWakePipe();
  ReadGeometry();
  if (TooSmall() && !sizeRequested_) AskForTheScreenSize();
  KeepSizeRestoreWhileGranted();
  const bool wasTooSmall = tooSmall_;
  tooSmall_ = TooSmall();
  if (wasTooSmall && !tooSmall_) DiscardTypedAhead();
  messageShown_ = false;
  Invalidate();
}

// xterm, VTE and many other terminals take the size they are asked for
// (tmux and screen do not); the size notice is for those that do not. Only
// the first time: a user who makes the window smaller later means it.
void TerminalSession::AskForTheScreenSize() {
  sizeRequested_ = true;
  const TerminalGeometry before = geometry_;
  WriteAll(outFd_, SizeRequest(kScreenColumns, kScreenRows));
  const std::int64_t deadline = NowMs() + kSizeAnswerMs;
  for (std::int64_t left = kSizeAnswerMs; TooSmall() && left > 0; left = deadline - NowMs()) {
    pollfd wake{wakePipe_[0], POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(left)) > 0) DrainWakePipe();
    if (!resizePending) continue;
    resizePending = 0;
    ReadGeometry();
  }
  if (TooSmall()) return;
  grantedSize_ = geometry_;
  const std::string restore = SizeRequest(before.columns, before.rows);
  std::memcpy(emergency.sizeRestore, restore.data(), std::min(restore.size(), sizeof emergency.sizeRestore));
  emergency.sizeRestoreLength = static_cast<sig_atomic_t>(std::min(restore.size(), sizeof emergency.sizeRestore));
}

// The old size comes back at the end only while the terminal still has the
// size it was given: a user who resized it since keeps theirs.
void TerminalSession::KeepSizeRestoreWhileGranted() {
  if (geometry_.columns != grantedSize_.columns || geometry_.rows != grantedSize_.rows) {
    emergency.sizeRestoreLength = 0;
  }
}

void TerminalSession::WriteSizeRestore() {
  WriteAll(outFd_, std::string_view(emergency.sizeRestore, static_cast<std::size_t>(emergency.sizeRestoreLength)));
  emergency.sizeRestoreLength = 0;
}

void TerminalSession::Invalidate() {
  clearok(curscr, TRUE);
  shownValid_ = false;
  cursorKnown_ = false;
  graphicsStale_ = true;
}

void TerminalSession::Present() {
  if (suspended_) return;
  if (continuePending) RetakeAfterStop();
  if (resizePending) HandleResize();
  if (tooSmall_) {
    ShowSizeMessage();
    return;
  }
  if (graphics_.Active()) {
    PresentGraphics();
    return;
  }
  if (graphicsShown_) LeaveGraphics();
  PresentText();
}

void TerminalSession::PaintBlank(std::uint8_t attr) {
  const CellLook look = LookOf(attr, depth_);
  cchar_t blank;
  const wchar_t space[2] = {L' ', L'\0'};
  setcchar(&blank, space, look.attrs, look.pair, nullptr);
  wbkgrndset(stdscr, &blank);
  werase(stdscr);
}

void TerminalSession::ShowSizeMessage() {
  if (messageShown_) return;
  PaintBlank(kNormalAttribute);
  const std::string lines[] = {
      std::string(program_invocation_short_name) + " needs a terminal of at least " + std::to_string(kScreenColumns) +
          " x " + std::to_string(kScreenRows) + " characters;",
      "this one has " + std::to_string(geometry_.columns) + " x " + std::to_string(geometry_.rows) + ".",
      "Please make it larger.",
      "(Ctrl-C ends " + std::string(program_invocation_short_name) + ".)",
  };
  const int count = static_cast<int>(std::size(lines));
  const int top = std::max(0, (geometry_.rows - count) / 2);
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[i];
    const int left = std::max(0, (geometry_.columns - static_cast<int>(line.size())) / 2);
    mvwaddnstr(stdscr, top + i, left, line.c_str(), geometry_.columns - left);
  }
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
  messageShown_ = true;
}

void TerminalSession::DrawCell(int column, int row) {
  const std::uint8_t attr = screen_.Attr(column, row);
  const CellLook look = LookOf(attr, depth_);
  const char32_t glyph = look.blank ? U' ' : Cp437ToUnicode(screen_.Char(column, row));
  const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, look.attrs, look.pair, nullptr);
  mvwadd_wch(stdscr, row - 1, column - 1, &cell);
}

bool TerminalSession::CursorUnchanged() const {
  const bool visible = screen_.cursorVisible;
  return cursorKnown_ && visible == cursorShown_ &&
         (!visible || (screen_.cursorColumn == cursorColumn_ && screen_.cursorRow == cursorRow_));
}

void TerminalSession::PlaceCursor() {
  const bool visible = screen_.cursorVisible && screen_.cursorColumn >= 1 && screen_.cursorColumn <= kScreenColumns &&
                       screen_.cursorRow >= 1 && screen_.cursorRow <= kScreenRows;
  if (!cursorKnown_ || visible != cursorShown_) curs_set(visible ? 1 : 0);
  if (visible) wmove(stdscr, screen_.cursorRow - 1, screen_.cursorColumn - 1);
  cursorKnown_ = true;
  cursorShown_ = screen_.cursorVisible;
  cursorColumn_ = screen_.cursorColumn;
  cursorRow_ = screen_.cursorRow;
}

// Only the cells that differ from what the terminal shows are sent.
void TerminalSession::PresentText() {
  const bool cellsChanged = !shownValid_ || std::memcmp(shown_.data(), screen_.bytes.data(), kScreenBytes) != 0;
  if (!cellsChanged && CursorUnchanged()) return;
  if (!shownValid_) PaintBlank(kNormalAttribute);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t offset = ScreenMemory::Offset(column, row);
      if (shownValid_ && shown_[offset] == screen_.bytes[offset] && shown_[offset + 1] == screen_.bytes[offset + 1]) {
        continue;
      }
      DrawCell(column, row);
    }
  }
  shown_ = screen_.bytes;
  shownValid_ = true;
  PlaceCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

// The graphics screen goes to the terminal around ncurses, which is told
// that the screen is black so that it redraws everything afterwards.
void TerminalSession::PresentGraphics() {
  const Framebuffer& framebuffer = graphics_.Screen();
  if (graphicsShown_ && !graphicsStale_ && framebuffer.generation == graphicsGeneration_) return;
  PaintBlank(0x00);
  clearok(curscr, TRUE);
  curs_set(0);
  wmove(stdscr, 0, 0);
  wnoutrefresh(stdscr);
  doupdate();
  // ncurses ends every update in its normal attribute with the cursor where
  // stdscr's is; the picture leaves the terminal the same way.
  WriteAll(outFd_, Renderer().Render(framebuffer, geometry_) + normalAttributes_);
  graphicsShown_ = true;
  graphicsStale_ = false;
  graphicsGeneration_ = framebuffer.generation;
  shownValid_ = false;
  cursorKnown_ = false;
}

void TerminalSession::LeaveGraphics() {
  WriteAll(outFd_, renderer_->Remove());
  graphicsShown_ = false;
  Invalidate();
}

void TerminalSession::Suspend() {
  if (suspended_) return;
  emergency.armed = 0;
  emergency.lent = 1;
  if (graphicsShown_) WriteAll(outFd_, renderer_->Remove());
  WriteAll(outFd_, releaseBytes_);
  endwin();
  suspended_ = true;
}

// The child may have drawn anything and changed the size: everything is
// sent again.
void TerminalSession::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  emergency.lent = 0;
  reset_prog_mode();
  WriteAll(outFd_, ownBytes_);
  emergency.armed = 1;
  graphicsShown_ = false;
  resizePending = 1;
  Present();
}

// What is left of a timeout that runs from the last input.
int TerminalSession::TimeoutLeft(std::int64_t timeoutMs) const {
  const std::int64_t left = timeoutMs - (NowMs() - lastInputMs_);
  return left > 0 ? static_cast<int>(left) : 0;
}

// How long to wait for input: for ever, unless a sequence or a paste is
// waiting for its end.
int TerminalSession::WaitLimit() const {
  if (decoder_.Waiting()) return TimeoutLeft(kEscapeTimeoutMs);
  if (decoder_.Pasting()) return TimeoutLeft(kPasteTimeoutMs);
  return -1;
}

void TerminalSession::ReadInput() {
  char bytes[256];
  const ssize_t n = read(inFd_, bytes, sizeof bytes);
  if (n > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    lastInputMs_ = NowMs();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  throw ProgramExit{1, "terminal: the terminal has closed"};
}

// Keys typed while the size notice hides the screen were typed blind.
void TerminalSession::DiscardKeys() {
  while (decoder_.HasKey()) decoder_.NextKey();
}

// The notice waits for a larger window; ^C is the one key it takes.
void TerminalSession::DropKeysBehindNotice() {
  while (decoder_.HasKey()) {
    if (decoder_.NextKey().Interrupt()) throw ProgramExit{kInterruptedExitCode, ""};
  }
}

// The program may not have read them while the notice was up.
void TerminalSession::DiscardTypedAhead() {
  tcflush(inFd_, TCIFLUSH);
  decoder_.Expire();
  DiscardKeys();
}

void TerminalSession::DropPaste() {
  droppingPaste_ = true;
  DropPastedKeys();
}

void TerminalSession::DropPastedKeys() {
  while (decoder_.HasKey() && decoder_.NextKeyPasted()) decoder_.NextKey();
  if (decoder_.HasKey() || !decoder_.Pasting()) droppingPaste_ = false;
}

// Waits up to timeoutMs (-1: for ever) for input, a resize or a return from
// a stop, and deals with what came.
void TerminalSession::Pump(int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) DrainWakePipe();
  if (resizePending || continuePending) Present();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput();
  if (decoder_.Waiting() && TimeoutLeft(kEscapeTimeoutMs) == 0) decoder_.Expire();
  if (decoder_.Pasting() && TimeoutLeft(kPasteTimeoutMs) == 0) decoder_.EndPaste();
  if (tooSmall_) DropKeysBehindNotice();
  if (droppingPaste_) DropPastedKeys();
}

bool TerminalSession::KeyWaiting() {
  if (!KeyReady()) Pump(0);
  return KeyReady();
}

void TerminalSession::WaitForKey() {
  while (!KeyReady()) Pump(WaitLimit());
}

Keystroke TerminalSession::ReadKey() {
  WaitForKey();
  lastKeyPasted_ = decoder_.NextKeyPasted();
  return decoder_.NextKey();
}

class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {}
  bool KeyWaiting() override { return session_->KeyWaiting(); }
  Keystroke ReadKey() override { return session_->ReadKey(); }
  void WaitForKey() override { session_->WaitForKey(); }
  bool LastKeyPasted() const override { return session_->LastKeyPasted(); }
  void DropPaste() override { session_->DropPaste(); }

 private:
  std::shared_ptr<TerminalSession> session_;
};

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {}
  void Present() override { session_->Present(); }
  void Suspend() override { session_->Suspend(); }
  void Resume() override { session_->Resume(); }
  bool ShowsPixels() const override { return session_->ShowsPixels(); }

 private:
  std::shared_ptr<TerminalSession> session_;
};

}  // namespace

TerminalParts OpenTerminal(ScreenMemory& screen, const Graphics& graphics) {
  auto session = std::make_shared<TerminalSession>(screen, graphics);
  TerminalParts parts;
  parts.hasColours = session->HasColours();
  parts.keyboard = std::make_unique<TerminalKeyboard>(session);
  parts.display = std::make_unique<TerminalDisplay>(session);
  return parts;
}

}  // namespace platform
