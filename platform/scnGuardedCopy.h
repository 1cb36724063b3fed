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
extern const char pc_guarded_copy_loadb[] asm("pc_guarded_copy_loadb");
extern const char pc_guarded_copy_storeb[] asm("pc_guarded_copy_storeb");
extern const char pc_guarded_copy_fault[] asm("pc_guarded_copy_fault");
}

namespace platform::detail {
// Installed when the library loads; removed when it unloads.
void InstallFaultHandler();
void RemoveFaultHandler();

// The instructions of the guarded copy that touch caller memory.
inline bool IsGuardedFault(uintptr_t ip) {
  return ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_insn) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_load4) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_store4) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_loadb) ||
         ip == reinterpret_cast<uintptr_t>(pc_guarded_copy_storeb);
}
inline uintptr_t GuardedResume() { return reinterpret_cast<uintptr_t>(pc_guarded_copy_fault); }
}  // namespace platform::detail
