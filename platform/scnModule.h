// Loading a dynamic library and finding its exports; used by the test host
// and the operator tools, never by the plug-in itself.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class Module {
 public:
  explicit Module(const std::string& path);  // check Loaded() and Error()
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Loaded() const { return fHandle != nullptr; }
  const std::string& Error() const { return fError; }
  void* Symbol(const char* name) const;
  // Null where the system has no export ordinals.
  void* Ordinal(unsigned ordinal) const;
  static bool HasOrdinals();

 private:
  void* fHandle = nullptr;
  std::string fError;
};

// One page that may be neither read nor written; freed by FreeNoAccessPage.
void* AllocNoAccessPage();
void FreeNoAccessPage(void* page);
std::size_t PageSize();
// A readable and writable page directly followed by a no-access page, to put
// caller data right at the edge of accessible memory.
void* AllocPageBeforeHole();
void FreePageBeforeHole(void* page);

// Directory of the running program, with a trailing separator.
std::string ProgramDirectory();

// A text of the program's command line in UTF-8. Windows hands a program its
// arguments in the system's ANSI code page; elsewhere they are taken to be
// UTF-8 already, as the terminal's locale has them.
std::string ArgumentInUtf8(const std::string& argument);

}  // namespace platform
