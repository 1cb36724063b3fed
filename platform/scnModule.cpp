#include "platform/scnModule.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)
namespace {
// Wine and Windows both take a drive path; a Unix path maps to drive Z:.
std::string NativePath(const std::string& p) {
  std::string out = p;
  // "/tmp/a.dll" becomes "Z:\tmp\a.dll"; a relative path only has its slashes turned.
  if (!out.empty() && out[0] == '/') out = "Z:" + out;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}
}  // namespace

Module::Module(const std::string& path) {
  fHandle = LoadLibraryA(NativePath(path).c_str());
  if (!fHandle) fError = "LoadLibrary failed with error " + std::to_string(GetLastError());
}
Module::~Module() {
  if (fHandle) FreeLibrary(static_cast<HMODULE>(fHandle));
}
void* Module::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(fHandle), name));
}
void* Module::Ordinal(unsigned ordinal) const {
  // GetProcAddress takes an ordinal in the place of the name's pointer.
  const auto name = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal));  // NOLINT(performance-no-int-to-ptr)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(fHandle), name));
}
bool Module::HasOrdinals() { return true; }

void* AllocNoAccessPage() { return VirtualAlloc(nullptr, PageSize(), MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS); }
void FreeNoAccessPage(void* page) {
  if (page) VirtualFree(page, 0, MEM_RELEASE);
}
std::size_t PageSize() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwPageSize;
}
void* AllocPageBeforeHole() {
  char* p = static_cast<char*>(VirtualAlloc(nullptr, 2 * PageSize(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old;
  if (p) VirtualProtect(p + PageSize(), PageSize(), PAGE_NOACCESS, &old);
  return p;
}
void FreePageBeforeHole(void* page) {
  if (page) VirtualFree(page, 0, MEM_RELEASE);
}
std::string ProgramDirectory() {
  char buf[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n);
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string ArgumentInUtf8(const std::string& argument) {
  if (argument.empty()) return argument;
  const int size = static_cast<int>(argument.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, argument.data(), size, nullptr, 0);
  if (wide <= 0) return argument;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, argument.data(), size, text.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return argument;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}
#else
Module::Module(const std::string& path) {
  fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    const char* e = dlerror();
    fError = e ? e : "dlopen failed";
  }
}
Module::~Module() {
  if (fHandle) dlclose(fHandle);
}
void* Module::Symbol(const char* name) const { return dlsym(fHandle, name); }
void* Module::Ordinal(unsigned) const { return nullptr; }
bool Module::HasOrdinals() { return false; }

void* AllocNoAccessPage() {
  void* p = mmap(nullptr, PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
void FreeNoAccessPage(void* page) {
  if (page) munmap(page, PageSize());
}
std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
void* AllocPageBeforeHole() {
  void* m = mmap(nullptr, 2 * PageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* p = static_cast<char*>(m);
  mprotect(p + PageSize(), PageSize(), PROT_NONE);
  return p;
}
void FreePageBeforeHole(void* page) {
  if (page) munmap(page, 2 * PageSize());
}
std::string ProgramDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}
std::string ArgumentInUtf8(const std::string& argument) { return argument; }
#endif

}  // namespace platform
