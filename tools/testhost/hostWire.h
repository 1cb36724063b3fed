// The host's side of the wire: record layouts written from the interface
// tables, independently of the plug-in's sources, so a wrong offset on
// either side shows as a failing test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#if defined(_WIN32)
#define HOST_STDCALL __stdcall
#else
#define HOST_STDCALL __attribute__((stdcall))
#endif

namespace host {

// Result codes.
constexpr int32_t kOk = 0, kFailed = 1, kPending = 2, kException = 3;
// Error codes.
constexpr int32_t kErrNone = 0, kErrException = 1, kErrListTruncated = 4;
constexpr int32_t kErrUnknownScenario = 0x1000012;
constexpr int32_t kErrUnknownSession = 0x2000010, kErrNoCallback = 0x2000012, kErrBadSize = 0x2000013;

// Scenario list entry: size 4 | name 254 | reserved 4.
constexpr uint32_t kEntrySize = 262;
constexpr std::size_t kEntryName = 4, kEntryReserved = 258, kEntryNameChars = 253;
// Performance record: size 4 | queue length 4.
constexpr std::size_t kPerfQueueLength = 4;

// Messages and commands of the session lifecycle.
constexpr int32_t kEvtClose = 0x10010001;
constexpr int32_t kEvtShutdown = 0x1001000C;
constexpr int32_t kCmdSessionClosed = 0x20010001;
constexpr int32_t kCmdGetParameter = 0x20010004;

// The probe scenario of the test build and its report record:
// size | code | context | tag | record size | msg context | msg tag | count.
constexpr int32_t kProbeReport = 0x7E000001;
constexpr int32_t kProbeAwake = 0x7E000002;
constexpr int32_t kProbeClose = 0x7E010001, kProbeThrow = 0x7E010002, kProbeSleep = 0x7E010003,
                  kProbeReportNow = 0x7E010004;
constexpr int32_t kProbeResult = 0x7E000003, kProbeDispatched = 0x7E000004, kProbeRun = 0x7E010010;
// Run record: op | 8 x i32 arguments | i64 | text 1 (256) | text 2 (256).
constexpr uint32_t kRunSize = 560;
constexpr std::size_t kRunOp = 4, kRunArgs = 8, kRunWide = 40, kRunText1 = 48, kRunText2 = 304;
// Result record: result | error | out 1 | out 2 | tariff session | tariff service | account | db index | close.
constexpr std::size_t kResResult = 4, kResError = 8, kResOut1 = 12, kResOut2 = 16, kResTarSession = 20,
                      kResTarService = 28, kResTarAccount = 36, kResDbIndex = 40, kResClose = 44;
// Dispatch record: code after | result | error | handler name (48).
constexpr std::size_t kDisCode = 4, kDisResult = 8, kDisError = 12, kDisHandler = 16;
constexpr std::size_t kRepCode = 4, kRepContext = 8, kRepTag = 12, kRepRecordSize = 16, kRepMsgContext = 20,
                      kRepMsgTag = 24, kRepCount = 28;

inline uint32_t U32(const void* p, std::size_t off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 4);
  return v;  // both targets are little-endian x86
}
inline int32_t I32(const void* p, std::size_t off) { return static_cast<int32_t>(U32(p, off)); }
inline void SetU32(void* p, std::size_t off, uint32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline void SetI32(void* p, std::size_t off, int32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline int64_t I64(const void* p, std::size_t off) {
  int64_t v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 8);
  return v;
}
inline void SetI64(void* p, std::size_t off, int64_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }
inline double F64(const void* p, std::size_t off) {
  double v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 8);
  return v;
}
inline void SetF64(void* p, std::size_t off, double v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }

using CommandCallback = int32_t(HOST_STDCALL*)(uint32_t handle, int32_t session, int32_t code, void* record,
                                               int32_t context, int32_t tag, int32_t* errOut);

}  // namespace host
