/*
 * Loads a library with dlopen and looks its functions up by name in the handle that Open stores.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::~SharedLibrary() {
  // The library stays mapped even so, because Open passes RTLD_NODELETE; function pointers taken
  // from it remain valid.
  if (handle_ != nullptr) dlclose(handle_);
}

bool SharedLibrary::Open(const char* file, std::string& error) {
  file_ = file;
  // RTLD_NOW makes unresolved symbols fail here, not at a later call.
  handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : file_ + " cannot be loaded";
  }
  return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name, std::string& error) const {
  if (handle_ == nullptr) return nullptr;
  // The loader's own text would name the file by its whole path.
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) error = file_ + " has no " + name;
  return symbol;
}

}  // namespace platform
