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

#if defined(_WIN32)
#define PC_FUNC(sym)
#define PC_SIZE(sym)
#else
#define PC_FUNC(sym) ".type " #sym ", @function\n"
#define PC_SIZE(sym) ".size " #sym ", .-" #sym "\n"
#endif

// The .cfi lines give the routines unwind information, so a debugger or
// valgrind can show their caller; the types and sizes let a profile name them.
// The copy, the fill and the text save esi and edi, so they leave through the
// same fault exit; the word routines save nothing and have their own.
// One instruction a line.
// clang-format off
asm(".text\n"
    ".globl pc_guarded_copy\n" PC_HIDE(pc_guarded_copy) PC_FUNC(pc_guarded_copy)
    ".globl pc_guarded_copy_insn\n" PC_HIDE(pc_guarded_copy_insn)
    ".globl pc_guarded_copy_tail\n" PC_HIDE(pc_guarded_copy_tail)
    ".globl pc_guarded_copy_load4\n" PC_HIDE(pc_guarded_copy_load4)
    ".globl pc_guarded_copy_store4\n" PC_HIDE(pc_guarded_copy_store4)
    ".globl pc_guarded_copy_fault\n" PC_HIDE(pc_guarded_copy_fault)
    ".globl pc_guarded_fill\n" PC_HIDE(pc_guarded_fill) PC_FUNC(pc_guarded_fill)
    ".globl pc_guarded_fill_insn\n" PC_HIDE(pc_guarded_fill_insn)
    ".globl pc_guarded_fill_tail\n" PC_HIDE(pc_guarded_fill_tail)
    ".globl pc_guarded_load32\n" PC_HIDE(pc_guarded_load32) PC_FUNC(pc_guarded_load32)
    ".globl pc_guarded_load32_insn\n" PC_HIDE(pc_guarded_load32_insn)
    ".globl pc_guarded_store32\n" PC_HIDE(pc_guarded_store32) PC_FUNC(pc_guarded_store32)
    ".globl pc_guarded_store32_insn\n" PC_HIDE(pc_guarded_store32_insn)
    ".globl pc_guarded_word_fault\n" PC_HIDE(pc_guarded_word_fault)
    ".globl pc_guarded_text\n" PC_HIDE(pc_guarded_text) PC_FUNC(pc_guarded_text)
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
    // Four bytes at a time, then the last one to three: one string
    // instruction each, whatever the length.
    "  movl %ecx, %edx\n"
    "  shrl $2, %ecx\n"
    "  cld\n"
    "pc_guarded_copy_insn:\n"
    "  rep movsl\n"
    "  movl %edx, %ecx\n"
    "  andl $3, %ecx\n"
    "pc_guarded_copy_tail:\n"
    "  rep movsb\n"
    "2:\n"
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
    "  jmp 2b\n"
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
    PC_SIZE(pc_guarded_copy)
    // n zero bytes: four at a time, then the rest.
    "pc_guarded_fill:\n"
    "  .cfi_startproc\n"
    "  pushl %esi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %esi, 0\n"
    "  pushl %edi\n"
    "  .cfi_adjust_cfa_offset 4\n"
    "  .cfi_rel_offset %edi, 0\n"
    "  movl 12(%esp), %edi\n"
    "  movl 16(%esp), %ecx\n"
    "  movl %ecx, %edx\n"
    "  shrl $2, %ecx\n"
    "  xorl %eax, %eax\n"
    "  cld\n"
    "pc_guarded_fill_insn:\n"
    "  rep stosl\n"
    "  movl %edx, %ecx\n"
    "  andl $3, %ecx\n"
    "pc_guarded_fill_tail:\n"
    "  rep stosb\n"
    "  movl $1, %eax\n"
    "  popl %edi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %edi\n"
    "  popl %esi\n"
    "  .cfi_adjust_cfa_offset -4\n"
    "  .cfi_restore %esi\n"
    "  ret\n"
    "  .cfi_endproc\n"
    PC_SIZE(pc_guarded_fill)
    // One 32-bit field: a single guarded instruction, no register saved, so
    // a fault leaves through an exit of its own.
    "pc_guarded_load32:\n"
    "  .cfi_startproc\n"
    "  movl 4(%esp), %ecx\n"
    "pc_guarded_load32_insn:\n"
    "  movl (%ecx), %eax\n"
    "  movl 8(%esp), %ecx\n"
    "  movl %eax, (%ecx)\n"
    "  movl $1, %eax\n"
    "  ret\n"
    "  .cfi_endproc\n"
    PC_SIZE(pc_guarded_load32)
    "pc_guarded_store32:\n"
    "  .cfi_startproc\n"
    "  movl 4(%esp), %ecx\n"
    "  movl 8(%esp), %eax\n"
    "pc_guarded_store32_insn:\n"
    "  movl %eax, (%ecx)\n"
    "  movl $1, %eax\n"
    "  ret\n"
    "pc_guarded_word_fault:\n"
    "  xorl %eax, %eax\n"
    "  ret\n"
    "  .cfi_endproc\n"
    PC_SIZE(pc_guarded_store32)
    // A text: one byte at a time, up to and including its terminator or
    // until n bytes, so no byte after either is ever read.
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
    "  .cfi_endproc\n"
    PC_SIZE(pc_guarded_text));
// clang-format on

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

bool GuardedZero(void* dst, std::size_t n) {
  if (n == 0) return true;
  if (dst == nullptr) return false;
  return pc_guarded_fill(dst, n) != 0;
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
