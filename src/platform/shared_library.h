#pragma once
#include <string>

namespace platform {

// A system library opened while the program runs, when a feature first
// needs it, rather than by the loader at start: the printing, PDF and
// terminal picture libraries bring dozens of others (X11, GLib, Kerberos)
// that a program which never prints would load for nothing, and loading
// them is most of what such a program's start costs. A library once loaded
// stays for the life of the process, since the libraries keep state of
// their own (connections, registered types) that outlives one use.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // file: the library's interface name ("libcups.so.2"). False with the
  // loader's reason ("libcups.so.2: cannot open shared object file: ...").
  bool Open(const char* file, std::string& error);
  // Takes the function of that name into function; false with the reason
  // when the library has none ("libcups.so.2 has no cupsCreateJob").
  template <typename Function>
  bool Find(Function& function, const char* name, std::string& error) {
    function = reinterpret_cast<Function>(Symbol(name, error));
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name, std::string& error) const;

  std::string file_;
  void* handle_ = nullptr;
};

}  // namespace platform
