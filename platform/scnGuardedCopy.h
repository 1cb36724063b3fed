// Shared by the two fault handlers: where the guarded copy may fault and where
// it resumes. Only platform/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Returns 1 when all n bytes were copied, 0 when the copy faulted.
int pc_guarded_copy(void* dst, const void* src, std::size_t n) asm("pc_guarded_copy");
extern const char pc_guarded_copy_insn[] asm("pc_guarded_copy_insn");
extern const char pc_guarded_copy_load4[] asm("pc_guarded_copy_load4");
extern const char pc_guarded_copy_store4[] asm("pc_guarded_copy_store4");
extern const char pc_guarded_copy_tail[] asm("pc_guarded_copy_tail");
extern const char pc_guarded_copy_fault[] asm("pc_guarded_copy_fault");
// Writes n zero bytes; 1, or 0 when a write faulted.
int pc_guarded_fill(void* dst, std::size_t n) asm("pc_guarded_fill");
extern const char pc_guarded_fill_insn[] asm("pc_guarded_fill_insn");
extern const char pc_guarded_fill_tail[] asm("pc_guarded_fill_tail");
extern const char pc_guarded_load32_insn[] asm("pc_guarded_load32_insn");
extern const char pc_guarded_store32_insn[] asm("pc_guarded_store32_insn");
extern const char pc_guarded_word_fault[] asm("pc_guarded_word_fault");
// Copies bytes up to and including the first zero, at most n; *copied gets
// how many. Returns 1, or 0 when a read faulted.
int pc_guarded_text(char* dst, const char* src, std::size_t n, std::size_t* copied) asm("pc_guarded_text");
extern const char pc_guarded_text_loadb[] asm("pc_guarded_text_loadb");
}

namespace platform::detail {
// Installed when the library loads; removed when it unloads.
void InstallFaultHandler();
void RemoveFaultHandler();

inline bool IsGuardedWordFault(uintptr_t ip) {
  return ip == reinterpret_cast<uintptr_t>(pc_guarded_load32_insn) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_store32_insn);
}
// The instructions of the guarded routines that touch caller memory; all of
// them leave through the same fault exit.
inline bool IsGuardedFault(uintptr_t ip) {
  return ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_insn) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_load4) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_store4) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_tail) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_fill_insn) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_fill_tail) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_text_loadb) || IsGuardedWordFault(ip);
}
// Where the routine that faulted at ip goes on.
inline uintptr_t GuardedResume(uintptr_t ip) {
  return IsGuardedWordFault(ip) ? reinterpret_cast<uintptr_t>(pc_guarded_word_fault)
                                : reinterpret_cast<uintptr_t>(pc_guarded_copy_fault);
}
}  // namespace platform::detail
