// Invalid caller pointers at every export: the call answers with its codes
// and the host process lives on.
#include <cstring>

#include "itCommon.h"
#include "platform/scnModule.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// Gives each test one page that can be neither read nor written. Unlike null, which several
// exports check for, its address looks valid and faults only when it is touched.
class MemoryGuard : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    fBad = platform::AllocNoAccessPage();
    ASSERT_NE(fBad, nullptr);
  }
  void TearDown() override {
    platform::FreeNoAccessPage(fBad);
    PluginTest::TearDown();
  }
  template <class T>
  T* Bad() {
    return static_cast<T*>(fBad);
  }
  void* fBad = nullptr;
};

// A fault while storing the error code must not change the outcome. The calls still return their
// normal results, including the failure for session 2, which was not opened, and the message
// accepted for session 1 is still delivered.
TEST_F(MemoryGuard, UnwritableErrOutIsSwallowed) {
  uint32_t count = 0;
  EXPECT_EQ(Api().autoEnumScenarios(nullptr, &count, Bad<int32_t>()), kOk);
  EXPECT_EQ(count, kTestScenarios);
  uint8_t perf[8] = {8};
  EXPECT_EQ(Api().autoGetPerformanceInfo(perf, Bad<int32_t>()), kOk);
  OpenProbe(1);
  EXPECT_EQ(Api().autoProcessMessage(1, 0x10030001, nullptr, 0, -1, Bad<int32_t>()), kPending);
  EXPECT_EQ(Api().autoProcessMessage(2, 0x10030001, nullptr, 0, -1, Bad<int32_t>()), kFailed);
  ASSERT_TRUE(rec.WaitReports(1, 1));
}

// Each row spoils one argument and keeps the others usable, so the exception can come only from
// that pointer. The error slot stays valid, which lets the test check the code as well.
struct BadCall {
  const char* what;
  std::function<int32_t(MemoryGuard&, void* bad, int32_t* err)> call;
};

class BadPointer : public MemoryGuard, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadPointer, IsAnException) {
  OpenProbe(1);
  // Taken before the bad call, so the comparison afterwards shows that a faulting submission left
  // nothing in the queue.
  const uint32_t queued = QueueLength();
  int32_t err = -1;
  EXPECT_EQ(GetParam().call(*this, fBad, &err), kException);
  EXPECT_EQ(err, kErrException);
  EXPECT_EQ(QueueLength(), queued);
  // Still alive and well.
  uint32_t count = 0;
  // An ordinary call must still succeed, which shows that the fault was contained and left the
  // exports usable.
  EXPECT_EQ(Api().autoEnumScenarios(nullptr, &count, &err), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, BadPointer,
    ::testing::Values(
        BadCall{"enum_count", [](MemoryGuard&, void* bad, int32_t* err) {
                  uint8_t e[kEntrySize];
                  return Api().autoEnumScenarios(e, static_cast<uint32_t*>(bad), err);
                }},
        BadCall{"enum_count_only", [](MemoryGuard&, void* bad, int32_t* err) {
                  // With a null buffer the count is only written as an answer, whereas the row
                  // before also offers a buffer to fill. Both uses have to survive the bad
                  // pointer.
                  return Api().autoEnumScenarios(nullptr, static_cast<uint32_t*>(bad), err);
                }},
        BadCall{"enum_entries", [](MemoryGuard&, void* bad, int32_t* err) {
                  uint32_t count = 3;
                  return Api().autoEnumScenarios(bad, &count, err);
                }},
        BadCall{"defaults_name", [](MemoryGuard&, void* bad, int32_t* err) {
                  // An unreadable name is an exception, unlike a null one, which is answered as an
                  // unknown scenario.
                  char buf[64];
                  uint32_t size = sizeof buf;
                  return Api().autoGetScenarioDefaults(static_cast<char*>(bad), buf, &size, err);
                }},
        BadCall{"defaults_buffer", [](MemoryGuard&, void* bad, int32_t* err) {
                  // The defaults text needs 29 bytes with its terminator, so 64 passes the size
                  // check and the call gets as far as writing to the bad buffer.
                  uint32_t size = 64;
                  return Api().autoGetScenarioDefaults("Probe Scenario", static_cast<char*>(bad), &size, err);
                }},
        BadCall{"debug_data_size", [](MemoryGuard&, void* bad, int32_t* err) {
                  char buf[64];
                  return Api().autoGetScenarioDebugData("Probe Scenario", buf, static_cast<uint32_t*>(bad), err);
                }},
        BadCall{"performance_record", [](MemoryGuard&, void* bad, int32_t* err) {
                  return Api().autoGetPerformanceInfo(bad, err);
                }},
        BadCall{"open_handle_slot", [](MemoryGuard&, void* bad, int32_t* err) {
                  // Number 5 is free, while session 1 is already open, so nothing about the number
                  // stands in the way of reaching the bad handle slot.
                  return Api().autoOpenSession(static_cast<uint32_t*>(bad), 5, "Probe Scenario", "",
                                               &Recorder::Callback, err);
                }},
        BadCall{"open_params", [](MemoryGuard&, void* bad, int32_t* err) {
                  uint32_t h;
                  return Api().autoOpenSessionEx(&h, 5, "Probe Scenario", static_cast<char*>(bad),
                                                 &Recorder::Callback, 0, err);
                }},
        BadCall{"message_record", [](MemoryGuard&, void* bad, int32_t* err) {
                  // Session 1 has to be open here, because a message for an unopened number is
                  // answered with a plain failure instead.
                  return Api().autoProcessMessage(1, 0x10030001, bad, 0, -1, err);
                }},
        BadCall{"session_info_buffer", [](MemoryGuard&, void* bad, int32_t* err) {
                  int32_t size = 4096;
                  return Api().autoGetSessionInfo(1, static_cast<char*>(bad), &size, err);
                }},
        BadCall{"session_info_size", [](MemoryGuard&, void* bad, int32_t* err) {
                  char buf[256];
                  return Api().autoGetSessionInfo(1, buf, static_cast<int32_t*>(bad), err);
                }}),
    [](const auto& row) { return std::string(row.param.what); });

// A record whose size field claims more than is readable: the copy faults
// and the submission fails, leaving nothing queued.
TEST_F(MemoryGuard, RecordLongerThanReadableMemory) {
  OpenProbe(1);
  auto* page = static_cast<uint8_t*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  // The record starts 8 bytes before the end of the readable page. With a claimed size of 100, the
  // size field itself can be read, but the remaining 92 bytes lie in the hole.
  uint8_t* rec8 = page + platform::PageSize() - 8;
  SetU32(rec8, 0, 100);
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(1, 0x10030001, rec8, 0, -1, &err), kException);
  EXPECT_EQ(err, kErrException);
  EXPECT_EQ(QueueLength(), 0u);
  // Exactly at the edge is fine.
  SetU32(rec8, 0, 8);
  // The same address with a size of 8 ends on the last readable byte, so a copy that reads even
  // one byte too many would fault.
  EXPECT_EQ(Api().autoProcessMessage(1, 0x10030001, rec8, 0, -1, &err), kPending);
  ASSERT_TRUE(rec.WaitReports(1, 1));
  // The probe reports the size it received, which confirms that the whole 8-byte record arrived.
  EXPECT_EQ(U32(Reports(1)[0].record.data(), kRepRecordSize), 8u);
  platform::FreePageBeforeHole(page);
}

// A scenario name that ends right at the edge of readable memory is read.
TEST_F(MemoryGuard, TextAtTheEdgeOfReadableMemory) {
  auto* page = static_cast<char*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  const char name[] = "Probe Scenario";
  // sizeof counts the terminator, so the 15 bytes of the name end exactly at the page boundary.
  // Reading past the terminator, for instance by scanning a fixed-size block, would fault and turn
  // the expected success into an exception.
  char* at = page + platform::PageSize() - sizeof name;
  std::memcpy(at, name, sizeof name);
  char buf[64];
  uint32_t size = sizeof buf;
  int32_t err = -1;
  EXPECT_EQ(Api().autoGetScenarioDefaults(at, buf, &size, &err), kOk);
  platform::FreePageBeforeHole(page);
}

}  // namespace
}  // namespace it
