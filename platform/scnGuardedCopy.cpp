// A copy routine whose one faulting instruction is known, so the fault handler
// can resume it at a failure exit instead of letting the fault kill the host.
// Costs nothing on the fast path: no system call, no probing.
#include "scnGuardedCopy.h"

#include <cstring>

#include "scnPlatform.h"

#if !defined(__i386__)
#error "the plug-in is a 32-bit x86 library"
#endif

#if defined(_WIN32)
#define PC_HIDE(sym)
#else
#define PC_HIDE(sym) ".hidden " #sym "\n"
#endif

asm(".text\n"
    ".globl pc_guarded_copy\n" PC_HIDE(pc_guarded_copy)
    ".globl pc_guarded_copy_insn\n" PC_HIDE(pc_guarded_copy_insn)
    ".globl pc_guarded_copy_load4\n" PC_HIDE(pc_guarded_copy_load4)
    ".globl pc_guarded_copy_store4\n" PC_HIDE(pc_guarded_copy_store4)
    ".globl pc_guarded_copy_loadb\n" PC_HIDE(pc_guarded_copy_loadb)
    ".globl pc_guarded_copy_storeb\n" PC_HIDE(pc_guarded_copy_storeb)
    ".globl pc_guarded_copy_fault\n" PC_HIDE(pc_guarded_copy_fault)
    "pc_guarded_copy:\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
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
    "  popl %edi\n"
    "  popl %esi\n"
    "  ret\n"
    // Error codes and size fields are four bytes: skip the string setup.
    "1:\n"
    "pc_guarded_copy_load4:\n"
    "  movl (%esi), %eax\n"
    "pc_guarded_copy_store4:\n"
    "  movl %eax, (%edi)\n"
    "  movl $1, %eax\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  ret\n"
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
    "  popl %edi\n"
    "  popl %esi\n"
    "  ret\n"
    "pc_guarded_copy_fault:\n"
    "  xorl %eax, %eax\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  ret\n");

namespace platform {

namespace {
struct FaultHandlerInstaller {
  FaultHandlerInstaller() { detail::InstallFaultHandler(); }
  ~FaultHandlerInstaller() { detail::RemoveFaultHandler(); }
};
FaultHandlerInstaller gInstaller;

constexpr std::size_t kPage = 4096;
}  // namespace

bool GuardedCopy(void* dst, const void* src, std::size_t n) {
  if (n == 0) return true;
  if (dst == nullptr || src == nullptr) return false;
  return pc_guarded_copy(dst, src, n) != 0;
}

bool GuardedReadText(const char* src, std::string& out) {
  out.clear();
  if (src == nullptr) return false;
  // Read up to each page end: a byte after the terminator on a readable page
  // is readable too, and the next page is touched only if the text goes on.
  char chunk[kPage];
  const char* p = src;
  for (;;) {
    std::size_t room = kPage - (reinterpret_cast<uintptr_t>(p) % kPage);
    if (!GuardedCopy(chunk, p, room)) return false;
    const void* z = std::memchr(chunk, 0, room);
    if (z != nullptr) {
      out.append(chunk, static_cast<const char*>(z) - chunk);
      return true;
    }
    out.append(chunk, room);
    p += room;
  }
}

}  // namespace platform
