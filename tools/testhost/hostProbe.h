// The test build's probe scenario as the test host sees it: the codes and
// records that the two agree on. They are the test build's own, not the
// host interface's; the interface's records are in tools/wire/wireRecords.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Commands the probe sends and messages it takes.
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
// What a reader of the result needs at least: up to the second out value.
constexpr uint32_t kProbeResultSize = kResOut2 + 4;
// Dispatch record: code after | result | error | handler name (48).
constexpr std::size_t kDisCode = 4, kDisResult = 8, kDisError = 12, kDisHandler = 16;
// Report record: size | code | context | tag | record size | msg context | msg tag | count.
constexpr std::size_t kRepCode = 4, kRepContext = 8, kRepTag = 12, kRepRecordSize = 16, kRepMsgContext = 20,
                      kRepMsgTag = 24, kRepCount = 28;

}  // namespace host

// hostsim reads the probe's results among its own records.
namespace hs {
using host::kProbeResultSize;
}  // namespace hs
