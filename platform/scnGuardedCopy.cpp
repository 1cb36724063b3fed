// Copy routines whose faulting instructions are known, so the fault handler
// can resume them at a failure exit instead of letting the fault kill the
// host. Cost nothing on the fast path: no system call, no probing.
#include "platform/scnGuardedCopy.h"

#include <cstring>

#include "platform/scnPlatform.h"

#if !defined(__i386__)
#error "the plug-in is a 32-bit x86 library"
#endif

#if defined(_WIN32)
#define PC_HIDE(sym)
#else
#define PC_HIDE(sym) ".hidden " #sym "\n"
#endif

// The .cfi lines give both routines unwind information, so a debugger or
// valgrind can show their caller.
asm(".text\n"
    ".globl pc_guarded_copy\n" PC_HIDE(pc_guarded_copy)
    ".globl pc_guarded_copy_insn\n" PC_HIDE(pc_guarded_copy_insn)
    ".globl pc_guarded_copy_load4\n" PC_HIDE(pc_guarded_copy_load4)
    ".globl pc_guarded_copy_store4\n" PC_HIDE(pc_guarded_copy_store4)
    ".globl pc_guarded_copy_loadb\n" PC_HIDE(pc_guarded_copy_loadb)
    ".globl pc_guarded_copy_storeb\n" PC_HIDE(pc_guarded_copy_storeb)
    ".globl pc_guarded_copy_fault\n" PC_HIDE(pc_guarded_copy_fault)
    ".globl pc_guarded_text\n" PC_HIDE(pc_guarded_text)
    ".globl pc_guarded_text_loadb\n" PC_HIDE(pc_guarded_text_loadb)
    "pc_guarded_copy:\n"
    "  .cfi_startproc\n"
    "  pushl %esi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %esi, 0\n"
    "  pushl %edi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %edi, 0\n"
    "  movl 12(%esp), %edi\n"
    "  movl 16(%esp), %esi\n"
    "  movl 20(%esp), %ecx\n"
    "  cmpl $4, %ecx\n"
    "  je 1f\n"
    "  cmpl $32, %ecx\n"
    "  jb 2f\n"
    "  cld\n"
    "pc_guarded_copy_insn:\n"
    "  rep movsb\n"
    "  movl $1, %eax\n"
    "  .cfi_remember_state\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_restore_state\n"
    // Error codes and size fields are four bytes: skip the string setup.
    "1:\n"
    "pc_guarded_copy_load4:\n"
    "  movl (%esi), %eax\n"
    "pc_guarded_copy_store4:\n"
    "  movl %eax, (%edi)\n"
    "  movl $1, %eax\n"
    "  .cfi_remember_state\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_restore_state\n"
    // Short records: a byte loop starts faster than the string instruction.
    "2:\n"
    "  testl %ecx, %ecx\n"
    "  jz 4f\n"
    "3:\n"
    "pc_guarded_copy_loadb:\n"
    "  movb (%esi), %al\n"
    "pc_guarded_copy_storeb:\n"
    "  movb %al, (%edi)\n"
    "  incl %esi\n"
    "  incl %edi\n"
    "  decl %ecx\n"
    "  jnz 3b\n"
    "4:\n"
    "  movl $1, %eax\n"
    "  .cfi_remember_state\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_restore_state\n"
    "pc_guarded_copy_fault:\n"
    "  xorl %eax, %eax\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_endproc\n"
    // A text: one byte at a time, up to and including its terminator or
    // until n bytes, so no byte after either is ever read. Saves the same
    // registers as the copy, whose fault exit it shares.
    "pc_guarded_text:\n"
    "  .cfi_startproc\n"
    "  pushl %esi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %esi, 0\n"
    "  pushl %edi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %edi, 0\n"
    "  movl 12(%esp), %edi\n"
    "  movl 16(%esp), %esi\n"
    "  movl 20(%esp), %ecx\n"
    "  xorl %edx, %edx\n"
    "  testl %ecx, %ecx\n"
    "  jz 6f\n"
    "5:\n"
    "pc_guarded_text_loadb:\n"
    "  movb (%esi,%edx), %al\n"
    "  movb %al, (%edi,%edx)\n"
    "  incl %edx\n"
    "  testb %al, %al\n"
    "  jz 6f\n"
    "  cmpl %ecx, %edx\n"
    "  jb 5b\n"
    "6:\n"
    "  movl 24(%esp), %ecx\n"
    "  movl %edx, (%ecx)\n"
    "  movl $1, %eax\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_endproc\n");

namespace platform {

namespace {
struct FaultHandlerInstaller {
  FaultHandlerInstaller() { detail::InstallFaultHandler(); }
  ~FaultHandlerInstaller() { detail::RemoveFaultHandler(); }
};
FaultHandlerInstaller gInstaller;

constexpr std::size_t kChunk = 4096;
}  // namespace

bool GuardedCopy(void* dst, const void* src, std::size_t n) {
  if (n == 0) return true;
  if (dst == nullptr || src == nullptr) return false;
  return pc_guarded_copy(dst, src, n) != 0;
}

bool GuardedReadText(const char* src, std::string& out, std::size_t bound) {
  out.clear();
  if (src == nullptr) return false;
  // Through a local chunk, so a fault leaves no half-built text behind and
  // the copy into the text's own storage cannot be the faulting store.
  char chunk[kChunk];
  for (std::size_t done = 0; done < bound;) {
    const std::size_t want = bound - done < kChunk ? bound - done : kChunk;
    std::size_t got = 0;
    if (pc_guarded_text(chunk, src + done, want, &got) == 0) {
      out.clear();
      return false;
    }
    if (got > 0 && chunk[got - 1] == '\0') {
      out.append(chunk, got - 1);
      return true;
    }
    out.append(chunk, got);
    done += got;
  }
  return true;
}

}  // namespace platform
