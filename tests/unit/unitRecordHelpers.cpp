#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "platform/scnModule.h"
#include "platform/scnPlatform.h"

#if !defined(_WIN32) && __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define PC_MEMCHECK 1
#endif

namespace {

// Under memcheck, bytes marked unreadable make every read of them an error
// the test can count; elsewhere these do nothing and count nothing.
void MarkUnreadable(const void* p, std::size_t n) {
#ifdef PC_MEMCHECK
  VALGRIND_MAKE_MEM_NOACCESS(p, n);
#else
  (void)p, (void)n;
#endif
}
void MarkReadable(const void* p, std::size_t n) {
#ifdef PC_MEMCHECK
  VALGRIND_MAKE_MEM_DEFINED(p, n);
#else
  (void)p, (void)n;
#endif
}
unsigned MemoryErrors() {
#ifdef PC_MEMCHECK
  return VALGRIND_COUNT_ERRORS;
#else
  return 0;
#endif
}

// A page the process may neither read nor write.
class Hole : public ::testing::Test {
 protected:
  void SetUp() override {
    fBad = platform::AllocNoAccessPage();
    ASSERT_NE(fBad, nullptr);
  }
  void TearDown() override { platform::FreeNoAccessPage(fBad); }
  void* fBad = nullptr;
};

TEST(RecordHelpers, CheckRecordSizeAtTheMinimum) {
  uint8_t rec[16] = {};
  wire::PutU32(rec, 0, 12);
  int32_t err = -1;
  EXPECT_EQ(CheckRecordSize(rec, 12, &err), arOk);
  EXPECT_EQ(err, aeNone);
  EXPECT_EQ(CheckRecordSize(rec, 13, &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
  EXPECT_EQ(CheckRecordSize(nullptr, 4, &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
  // The size field is unsigned: a "negative" size is huge.
  wire::PutU32(rec, 0, 0xFFFFFFF0u);
  EXPECT_EQ(CheckRecordSize(rec, 0x7FFFFFFF, nullptr), arOk);
}

TEST(RecordHelpers, InitRecordZeroFillsAndSetsSize) {
  uint8_t rec[20];
  std::memset(rec, 0xAB, sizeof rec);
  EXPECT_EQ(InitRecord(rec, 13), rec);
  EXPECT_EQ(wire::GetU32(rec, 0), 13u);
  for (int i = 4; i < 13; ++i) EXPECT_EQ(rec[i], 0) << i;
  for (int i = 13; i < 20; ++i) EXPECT_EQ(rec[i], 0xAB) << "wrote past the size at " << i;
  EXPECT_EQ(InitRecord(nullptr, 13), nullptr);
}

TEST(RecordHelpers, CopyToBufferCopiesOnlyWhenItFits) {
  const char src[] = "abcdef";
  char dst[8];
  for (int32_t have : {7, 6, 0, -1}) {
    std::memset(dst, 'z', sizeof dst);
    int32_t size = have, err = -1;
    const bool fits = have >= 7;
    EXPECT_EQ(CopyToBuffer(dst, &size, src, &err, 7), fits ? arOk : arFailed) << have;
    EXPECT_EQ(err, fits ? aeNone : aeBadSize);
    EXPECT_EQ(size, 7);
    if (fits) EXPECT_STREQ(dst, "abcdef");
    else EXPECT_EQ(dst[0], 'z');
  }
  int32_t size = 100, err = -1;
  EXPECT_EQ(CopyToBuffer(nullptr, &size, src, &err, 7), arFailed);
  EXPECT_EQ(err, aeBadSize);
  EXPECT_EQ(size, 7);
}

TEST(RecordHelpers, SetErrorAllowsNull) {
  int32_t e = 5;
  EXPECT_EQ(SetError(&e, aeBadSize), &e);
  EXPECT_EQ(e, aeBadSize);
  EXPECT_EQ(SetError(nullptr, aeBadSize), nullptr);
}

TEST_F(Hole, SetErrorSwallowsTheFault) {
  auto* bad = static_cast<int32_t*>(fBad);
  EXPECT_EQ(SetError(bad, aeBadSize), bad);
}

TEST_F(Hole, CheckRecordSizeOfUnreadableRecordIsAnException) {
  int32_t err = -1;
  EXPECT_EQ(CheckRecordSize(fBad, 4, &err), arException);
  EXPECT_EQ(err, aeException);
}

TEST_F(Hole, CopyToBufferIntoUnwritableBuffer) {
  int32_t size = 64, err = -1;
  EXPECT_EQ(CopyToBuffer(fBad, &size, "abc", &err, 4), arException);
  EXPECT_EQ(err, aeException);
  EXPECT_EQ(size, 4);
}

TEST_F(Hole, InitRecordOfUnwritableRecordGivesNull) { EXPECT_EQ(InitRecord(fBad, 16), nullptr); }

TEST_F(Hole, ParseNumberListOfUnreadableText) {
  uint16_t values[kNumberListEntries];
  int32_t err = -1;
  EXPECT_EQ(ParseNumberList(static_cast<const char*>(fBad), values, &err), arException);
  EXPECT_EQ(err, aeException);
  EXPECT_EQ(values[0], 0xFFFF);
}

TEST(GuardedAccess, TextEndingAtTheEdgeOfReadableMemory) {
  char* page = static_cast<char*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  const std::size_t ps = platform::PageSize();
  std::memset(page, 'x', ps);
  std::string out;
  page[ps - 1] = '\0';
  EXPECT_TRUE(platform::GuardedReadText(page + ps - 6, out));
  EXPECT_EQ(out, "xxxxx");
  // Without a terminator the text runs into the hole.
  page[ps - 1] = 'x';
  EXPECT_FALSE(platform::GuardedReadText(page + ps - 6, out));
  // A copy that crosses into the hole fails as a whole.
  char dst[16];
  EXPECT_FALSE(platform::GuardedCopy(dst, page + ps - 8, 16));
  EXPECT_TRUE(platform::GuardedCopy(dst, page + ps - 8, 8));
  platform::FreePageBeforeHole(page);
}

// Every length the copy and the fill take apart (whole words, a tail of one
// to three bytes, the four-byte case): all of it done when it stays readable,
// a failure when its last byte is in the hole.
TEST(GuardedAccess, CopiesAndFillsOfEveryLengthUpToTheHole) {
  char* page = static_cast<char*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  const std::size_t ps = platform::PageSize();
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 31u, 32u, 33u, 277u, 1024u}) {
    std::vector<char> src(n), dst(n + 4, 'z');
    for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(platform::GuardedCopy(page + ps - n, src.data(), n)) << n;
    EXPECT_EQ(std::memcmp(page + ps - n, src.data(), n), 0) << n;
    EXPECT_TRUE(platform::GuardedCopy(dst.data(), page + ps - n, n)) << n;
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), n), 0) << n;
    EXPECT_EQ(dst[n], 'z') << "copied past the length " << n;
    EXPECT_FALSE(platform::GuardedCopy(dst.data(), page + ps - n + 1, n)) << n;
    EXPECT_FALSE(platform::GuardedCopy(page + ps - n + 1, src.data(), n)) << n;
    std::memset(page + ps - n - 1, 'q', n + 1);
    EXPECT_TRUE(platform::GuardedZero(page + ps - n, n)) << n;
    EXPECT_EQ(page[ps - n - 1], 'q') << "zeroed before the start " << n;
    for (std::size_t i = ps - n; i < ps; ++i) ASSERT_EQ(page[i], 0) << n << " at " << i;
    EXPECT_FALSE(platform::GuardedZero(page + ps - n + 1, n)) << n;
  }
  EXPECT_TRUE(platform::GuardedZero(page, 0));
  EXPECT_FALSE(platform::GuardedZero(nullptr, 4));
  platform::FreePageBeforeHole(page);
}

// A 32-bit field read or written by one instruction: the value when the
// memory is there, a failure (and nothing changed) when it is not, also for
// a field that straddles the edge of readable memory.
TEST(GuardedAccess, WordsAtTheEdgeOfReadableMemory) {
  char* page = static_cast<char*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  const std::size_t ps = platform::PageSize();
  EXPECT_TRUE(platform::GuardedStore32(page + ps - 4, 0x11223344u));
  EXPECT_EQ(wire::GetU32(page, ps - 4), 0x11223344u);
  uint32_t v = 7;
  EXPECT_TRUE(platform::GuardedLoad32(page + ps - 4, v));
  EXPECT_EQ(v, 0x11223344u);
  for (std::size_t back : {3u, 2u, 1u}) {
    v = 7;
    EXPECT_FALSE(platform::GuardedLoad32(page + ps - back, v)) << back;
    EXPECT_EQ(v, 7u);
    EXPECT_FALSE(platform::GuardedStore32(page + ps - back, 1)) << back;
  }
  EXPECT_FALSE(platform::GuardedLoad32(nullptr, v));
  EXPECT_FALSE(platform::GuardedStore32(nullptr, 1));
  platform::FreePageBeforeHole(page);
}

// A host text is read up to its terminator, or up to the bound it was
// given, and not one byte further: the rest of the page is the host's.
TEST(GuardedAccess, ReadsNoByteAfterTheTerminatorOrTheBound) {
  char* page = static_cast<char*>(platform::AllocPageBeforeHole());
  ASSERT_NE(page, nullptr);
  const std::size_t ps = platform::PageSize();
  std::memset(page, 'x', ps);
  std::memcpy(page + 100, "hello", 6);
  const unsigned errors = MemoryErrors();
  std::string out;
  MarkUnreadable(page + 106, ps - 106);
  EXPECT_TRUE(platform::GuardedReadText(page + 100, out));
  EXPECT_EQ(out, "hello");
  EXPECT_TRUE(platform::GuardedReadText(page + 100, out, 6));
  EXPECT_EQ(out, "hello");
  MarkUnreadable(page + 103, 3);
  EXPECT_TRUE(platform::GuardedReadText(page + 100, out, 3));
  EXPECT_EQ(out, "hel") << "cut at the bound";
  EXPECT_EQ(MemoryErrors(), errors) << "a byte after the terminator or the bound was read";
  MarkReadable(page, ps);
  // A bound that ends at the edge of readable memory keeps the read inside it.
  std::memset(page, 'x', ps);
  EXPECT_TRUE(platform::GuardedReadText(page + ps - 6, out, 6));
  EXPECT_EQ(out, "xxxxxx");
  EXPECT_FALSE(platform::GuardedReadText(page + ps - 6, out, 7));
  EXPECT_EQ(out, "") << "nothing half-read is left behind";
  EXPECT_TRUE(platform::GuardedReadText(page, out, 0));
  EXPECT_EQ(out, "");
  platform::FreePageBeforeHole(page);
}

}  // namespace
