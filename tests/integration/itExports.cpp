// The ten exports as the host sees them: lifetime, scenario list, text
// buffers, performance record, and calls outside the initialised state.
#include <cstring>
#include <algorithm>
#include <functional>

#include "itCommon.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// ADD_FAILURE does not stop the test, so one run lists the problems of both plug-ins together.
TEST(Exports, EveryExportByNameAndByOrdinal) {
  for (const auto& p : Probe().Problems()) ADD_FAILURE() << p;
  Plugin product(ProductPluginPath());
  for (const auto& p : product.Problems()) ADD_FAILURE() << p;
}

TEST(Exports, ProductOffersOnlyTheSystemsScenarios) {
  Plugin product(ProductPluginPath());
  ASSERT_TRUE(product.Ok());
  product->autoInitialize();
  uint32_t count = 99;
  int32_t err = -1;
  EXPECT_EQ(product->autoEnumScenarios(nullptr, &count, &err), kOk);
  // The spare entry keeps the vector non-empty even for a count of 0. An empty vector may return a
  // null pointer, which would turn the fill call into another count query.
  std::vector<uint8_t> entries(kEntrySize * (count + 1));
  EXPECT_EQ(product->autoEnumScenarios(entries.data(), &count, &err), kOk);
  for (uint32_t i = 0; i < count; ++i) {
    std::string name(reinterpret_cast<const char*>(&entries[i * kEntrySize + kEntryName]));
    EXPECT_EQ(name.find("Probe"), std::string::npos) << name;
  }
  product->autoFinalize();
}

// Before the first autoInitialize and after the last autoFinalize, every
// export but the two lifetime ones answers arException/aeException and
// touches no other argument.
void ExpectAllRefused(const Exports& api) {
  // One recognisable value goes into the unsigned arguments, so a write to any of them shows up as
  // a changed value.
  const uint32_t sentinel = 0xA5A5A5A5u;
  int32_t err = -1;
  uint32_t count = sentinel, size = sentinel, handle = sentinel;
  int32_t isize = 77;
  uint8_t buf[300];
  std::memset(buf, 0x5A, sizeof buf);
  // An ASSERT inside the lambda returns from the lambda only, so the remaining exports are still
  // tried after a byte mismatch.
  auto untouched = [&] {
    EXPECT_EQ(count, sentinel);
    EXPECT_EQ(size, sentinel);
    EXPECT_EQ(handle, sentinel);
    EXPECT_EQ(isize, 77);
    for (uint8_t b : buf) ASSERT_EQ(b, 0x5A);
  };
  // The calls capture the locals by reference. They all work on the same buffer and counters,
  // which is what lets a single check cover each of them.
  struct Call {
    const char* name;
    std::function<int32_t()> call;
  };
  const Call calls[] = {
      {"autoEnumScenarios", [&] { return api.autoEnumScenarios(buf, &count, &err); }},
      {"autoGetScenarioDefaults",
       [&] { return api.autoGetScenarioDefaults("Probe Scenario", reinterpret_cast<char*>(buf), &size, &err); }},
      {"autoGetScenarioDebugData",
       [&] { return api.autoGetScenarioDebugData("Probe Scenario", reinterpret_cast<char*>(buf), &size, &err); }},
      {"autoGetPerformanceInfo", [&] { return api.autoGetPerformanceInfo(buf, &err); }},
      {"autoOpenSession",
       [&] { return api.autoOpenSession(&handle, 1, "Probe Scenario", "", &Recorder::Callback, &err); }},
      {"autoOpenSessionEx",
       [&] { return api.autoOpenSessionEx(&handle, 1, "Probe Scenario", "", &Recorder::Callback, 0, &err); }},
      {"autoProcessMessage", [&] { return api.autoProcessMessage(1, 0x10020001, buf, 0, -1, &err); }},
      {"autoGetSessionInfo", [&] { return api.autoGetSessionInfo(1, reinterpret_cast<char*>(buf), &isize, &err); }},
  };
  for (const auto& c : calls) {
    // Reset before each call, so the code left by the previous export cannot pass for this one's.
    err = -1;
    EXPECT_EQ(c.call(), kException) << c.name;
    EXPECT_EQ(err, kErrException) << c.name;
    untouched();
    // errOut may be null here too.
  }
  EXPECT_EQ(api.autoEnumScenarios(nullptr, &count, nullptr), kException);
}

// A plain TEST is needed here, because the PluginTest fixture would initialise the plug-in first.
// It also relies on earlier tests having balanced their initialise and finalise calls.
TEST(Lifetime, ExportsRefuseWhileNotInitialised) {
  ExpectAllRefused(Api());
  Api().autoFinalize();  // without autoInitialize: ignored
  ExpectAllRefused(Api());
}

// Two initialises and one finalise leave a count of 1, so calls still work; the second finalise
// brings it to 0. The third must not take it to -1, or the next initialise would only reach 0 and
// the enumeration after it would be refused.
TEST(Lifetime, InitialisationIsCounted) {
  const Exports& api = Api();
  uint32_t count = 0;
  api.autoInitialize();
  api.autoInitialize();
  api.autoFinalize();
  EXPECT_EQ(api.autoEnumScenarios(nullptr, &count, nullptr), kOk) << "still initialised after one finalize";
  EXPECT_EQ(count, kTestScenarios);
  api.autoFinalize();
  ExpectAllRefused(api);
  api.autoFinalize();  // a third is ignored
  api.autoInitialize();
  // A fresh start offers the registered classes again on an empty table.
  EXPECT_EQ(api.autoEnumScenarios(nullptr, &count, nullptr), kOk);
  EXPECT_EQ(count, kTestScenarios);
  api.autoFinalize();
  ExpectAllRefused(api);
}

class ScenarioList : public PluginTest {};

// Reads up to the terminator, so the entry must have been filled before this is called.
std::string EntryName(const std::vector<uint8_t>& e, uint32_t i) {
  return reinterpret_cast<const char*>(&e[i * kEntrySize + kEntryName]);
}

TEST_F(ScenarioList, CountThenFill) {
  uint32_t count = 0;
  int32_t err = -1;
  ASSERT_EQ(Api().autoEnumScenarios(nullptr, &count, &err), kOk);
  EXPECT_EQ(err, kErrNone);
  ASSERT_EQ(count, kTestScenarios);

  // One entry more than needed, filled with 0xCC, so that a write beyond the last scenario can be
  // seen.
  std::vector<uint8_t> e(kEntrySize * (kTestScenarios + 1), 0xCC);
  // The count goes in as capacity and comes out as the number of entries filled, here one less
  // than offered.
  count = kTestScenarios + 1;
  ASSERT_EQ(Api().autoEnumScenarios(e.data(), &count, &err), kOk);
  EXPECT_EQ(count, kTestScenarios);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < kTestScenarios; ++i) {
    EXPECT_EQ(U32(&e[i * kEntrySize], 0), kEntrySize);
    EXPECT_EQ(U32(&e[i * kEntrySize], kEntryReserved), 0u);
    const std::string name = EntryName(e, i);
    names.push_back(name);
    // Bytes after the terminator stay as the host left them.
    if (name.size() < kEntryNameChars) {
      // The terminator sits at index name.size(), so this is the first byte after it. Names of the
      // full length are left out of this check.
      EXPECT_EQ(e[i * kEntrySize + kEntryName + name.size() + 1], 0xCC) << name;
    }
    // A name longer than the entry holds is cut at 253 characters.
    if (name.rfind("Probe Long ", 0) == 0) {
      EXPECT_EQ(name.size(), kEntryNameChars);
    }
  }
  // Registration order follows the order the modules were loaded in.
  for (const char* want : {"Default Scenario", "Default Scenario Probe", "Probe Scenario", "Probe Faulty"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // The entry after the last was not touched.
  for (std::size_t k = kTestScenarios * kEntrySize; k < e.size(); ++k) ASSERT_EQ(e[k], 0xCC) << k;
}

// A capacity of 0 with a real buffer is not a count query: it succeeds, fills nothing and reports
// 0. Only a null buffer asks for the total. With room for three entries and a capacity of 2, the
// whole third entry must keep its fill.
TEST_F(ScenarioList, CapacityLimitsTheEntriesFilled) {
  for (uint32_t capacity : {0u, 1u, 2u}) {
    std::vector<uint8_t> e(kEntrySize * 3, 0xCC);
    uint32_t count = capacity;
    int32_t err = -1;
    EXPECT_EQ(Api().autoEnumScenarios(e.data(), &count, &err), kOk);
    EXPECT_EQ(err, kErrNone);
    EXPECT_EQ(count, capacity);
    for (std::size_t k = capacity * kEntrySize; k < e.size(); ++k) ASSERT_EQ(e[k], 0xCC) << capacity;
  }
}

// Without a count there is neither a capacity nor a place for the answer, so the call fails
// whether or not a buffer is given.
TEST_F(ScenarioList, NullCountIsABadSize) {
  int32_t err = -1;
  uint8_t e[kEntrySize];
  EXPECT_EQ(Api().autoEnumScenarios(e, nullptr, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
  EXPECT_EQ(Api().autoEnumScenarios(nullptr, nullptr, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
}

// The text-buffer protocol of the defaults and debug-data exports.
struct TextCase {
  const char* what;
  bool defaults;
  const char* scenario;
  const char* text;  // what the class produces
};

class TextBuffer : public PluginTest, public ::testing::WithParamInterface<TextCase> {
 protected:
  // Both exports share one protocol, so the row's flag picks which of them the same test body runs
  // against.
  int32_t Ask(const char* name, char* buf, uint32_t* size, int32_t* err) {
    return GetParam().defaults ? Api().autoGetScenarioDefaults(name, buf, size, err)
                               : Api().autoGetScenarioDebugData(name, buf, size, err);
  }
};

TEST_P(TextBuffer, ExactFitAndOneByteShort) {
  const TextCase& c = GetParam();
  const uint32_t n = static_cast<uint32_t>(std::strlen(c.text));
  std::vector<char> buf(n + 8, '#');
  int32_t err = -1;

  uint32_t size = n;  // one byte short
  EXPECT_EQ(Ask(c.scenario, buf.data(), &size, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
  EXPECT_EQ(size, n + 1) << "reports the size it needs";
  for (char ch : buf) ASSERT_EQ(ch, '#');

  // The host's first question: no buffer, and how much to allocate.
  size = 0;
  err = -1;
  EXPECT_EQ(Ask(c.scenario, nullptr, &size, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
  EXPECT_EQ(size, n + 1);

  size = n + 1;
  EXPECT_EQ(Ask(c.scenario, buf.data(), &size, &err), kOk);
  EXPECT_EQ(err, kErrNone);
  EXPECT_EQ(size, n + 1);
  EXPECT_EQ(std::string(buf.data()), c.text);
  EXPECT_EQ(buf[n + 1], '#') << "wrote past the terminator";

  size = 1000;
  EXPECT_EQ(Ask(c.scenario, buf.data(), &size, &err), kOk);
  EXPECT_EQ(size, n + 1);
}

// These rows also fix two rules outside the size protocol: names are matched without regard to
// case, and a class that throws while producing its text yields an empty string and success, not
// an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextBuffer,
    ::testing::Values(TextCase{"defaults", true, "Probe Scenario", "ProbeStart=ok\r\nProbeReport=1"},
                      TextCase{"defaults_any_case", true, "PROBE scenario", "ProbeStart=ok\r\nProbeReport=1"},
                      TextCase{"empty_debug_data", false, "Probe Scenario", ""},
                      TextCase{"debug_data", false, "probe faulty", "Debug=1"},
                      TextCase{"throwing_class_gives_empty", true, "Probe Faulty", ""}),
    [](const auto& row) { return std::string(row.param.what); });

TEST_F(PluginTest, TextExportsRefuseUnknownNamesAndNullSizes) {
  char buf[64];
  std::memset(buf, '#', sizeof buf);
  uint32_t size = sizeof buf;
  int32_t err = -1;
  // A null name is treated like an unknown one, and both leave the size and the buffer as they
  // were.
  for (const char* name : {"No Such", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Api().autoGetScenarioDefaults(name, buf, &size, &err), kFailed);
    EXPECT_EQ(err, kErrUnknownScenario);
    EXPECT_EQ(Api().autoGetScenarioDebugData(name, buf, &size, &err), kFailed);
    EXPECT_EQ(err, kErrUnknownScenario);
  }
  EXPECT_EQ(size, sizeof buf);
  EXPECT_EQ(buf[0], '#');
  // The name is valid here, so the missing size is the only reason left to refuse.
  EXPECT_EQ(Api().autoGetScenarioDefaults("Probe Scenario", buf, nullptr, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
}

// The worker takes several waiting messages at once: those it holds and
// has not begun still count as waiting.
TEST_F(PluginTest, QueueLengthCountsMessagesTakenButNotYetDelivered) {
  // Five reports are expected in all: two from the sleeps and three from the line events. The
  // second report marks the moment when the second sleep is running and the three events behind it
  // are still undelivered.
  OpenProbe(1);
  Stall(1, 300);
  // Queued behind the first stall, then taken together when it ends.
  uint8_t stall[8] = {8};
  // Bytes 4 to 7 hold the sleep time in milliseconds; the leading 8 is the record size in
  // little-endian order. The 400 ms leave time to read the queue length before the events are
  // delivered.
  SetU32(stall, 4, 400);
  Send(1, kProbeSleep, stall);
  for (int i = 0; i < 3; ++i) Send(1, 0x10030001);
  ASSERT_TRUE(rec.WaitReports(1, 2));  // the second stall has begun
  uint8_t perf[8] = {8};
  int32_t err = -1;
  EXPECT_EQ(Api().autoGetPerformanceInfo(perf, &err), kOk);
  // The message being delivered is not counted, so the running sleep adds nothing to the 3.
  EXPECT_EQ(U32(perf, 4), 3u);
  ASSERT_TRUE(rec.WaitReports(1, 5));
  EXPECT_EQ(Api().autoGetPerformanceInfo(perf, &err), kOk);
  EXPECT_EQ(U32(perf, 4), 0u);
}

// Only min(size, 8) - 4 bytes of the queue length are written.
TEST_F(PluginTest, PerformanceRecordWrittenWithinItsSize) {
  OpenProbe(1);
  // The sleep has to outlast all six rounds below, because the expected length of 3 holds only
  // while the worker is busy.
  Stall(1, 400);
  for (int i = 0; i < 3; ++i) Send(1, 0x10030001);
  for (uint32_t size : {0u, 4u, 5u, 6u, 8u, 12u}) {
    uint8_t perf[16];
    std::memset(perf, 0xEE, sizeof perf);
    SetU32(perf, 0, size);
    int32_t err = -1;
    EXPECT_EQ(Api().autoGetPerformanceInfo(perf, &err), kOk) << size;
    EXPECT_EQ(err, kErrNone);
    // Size 6 allows 2 bytes and size 12 is capped at 4. Sizes 0 and 4 leave no room for the
    // length, yet the call still succeeds. Testing for more than 4 first also keeps the unsigned
    // subtraction from wrapping.
    const uint32_t written = size > 4 ? std::min(size, 8u) - 4 : 0;
    const uint8_t want[4] = {3, 0, 0, 0};
    // Checks the 12 bytes after the size field, so both a length cut short and a write past byte 7
    // are caught.
    for (uint32_t k = 0; k < 12; ++k) {
      uint8_t expect = k < written ? want[k] : 0xEE;
      EXPECT_EQ(perf[4 + k], expect) << "size " << size << " byte " << 4 + k;
    }
  }
  int32_t err = -1;
  EXPECT_EQ(Api().autoGetPerformanceInfo(nullptr, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
}

}  // namespace
}  // namespace it
