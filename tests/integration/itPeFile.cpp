// The product as a file: an i386 PE DLL whose export table holds exactly the
// ten functions at their ordinals and whose imports are system DLLs only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads a built DLL into memory and checks its raw headers, export table and import table against
// fixed expectations, without loading it as a module. PeFile turns header fields into file
// offsets; its integer reads pass through one bounds-checked template. Directory entries and the
// tables behind them hold RVAs, so a test must convert each through the section table before
// reading. Each test builds its own PeFile and asserts that it holds data first, because the
// header accessors throw on an empty buffer.
class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A path that cannot be opened yields no characters, so the failure shows up as Empty() rather
    // than as an exception here.
    fData.assign(std::istreambuf_iterator<char>(f), {});
  }
  bool Empty() const { return fData.empty(); }
  uint32_t U32(std::size_t off) const { return At<uint32_t>(off); }
  uint16_t U16(std::size_t off) const { return At<uint16_t>(off); }
  std::size_t PeHeader() const { return U32(0x3C); }
  uint16_t Machine() const { return U16(PeHeader() + 4); }
  uint16_t Characteristics() const { return U16(PeHeader() + 22); }
  std::size_t Optional() const { return PeHeader() + 24; }
  uint16_t Magic() const { return U16(Optional()); }
  // The offset 96 holds for PE32 optional headers, the layout the Magic test demands. Entries are
  // 8 bytes with the RVA first; index 0 is exports, 1 is imports.
  uint32_t DirRva(int i) const { return U32(Optional() + 96 + 8 * i); }
  // File offset of an RVA through the section table.
  std::size_t Offset(uint32_t rva) const {
    const std::size_t sections = Optional() + U16(PeHeader() + 20);
    for (int i = 0; i < U16(PeHeader() + 6); ++i) {
      const std::size_t s = sections + 40 * i;
      const uint32_t va = U32(s + 12), vsize = std::max(U32(s + 8), U32(s + 16)), raw = U32(s + 20);
      // With va 0x1000 and raw 0x400, RVA 0x1010 maps to file offset 0x410.
      if (rva >= va && rva < va + vsize) return raw + (rva - va);
    }
    throw std::runtime_error("rva outside sections");
  }
  std::string Text(uint32_t rva) const { return std::string(&fData.at(Offset(rva))); }

 private:
  template <class T>
  T At(std::size_t off) const {
    if (off + sizeof(T) > fData.size()) throw std::runtime_error("read past the file");
    T v;
    // Copying avoids a misaligned read, since table offsets come from the file.
    std::memcpy(&v, &fData[off], sizeof v);
    return v;
  }
  std::vector<char> fData;
};

std::string DllPath() {
  const char* p = std::getenv("PINCALL_DLL");
  return p ? p : "dist/pincall.dll";
}

TEST(ProductDll, IsA32BitDll) {
  PeFile pe(DllPath());
  ASSERT_FALSE(pe.Empty()) << DllPath();
  EXPECT_EQ(pe.U16(0), 0x5A4D);               // MZ
  EXPECT_EQ(pe.U32(pe.PeHeader()), 0x4550u);  // PE\0\0
  EXPECT_EQ(pe.Machine(), 0x14C);             // i386
  EXPECT_TRUE(pe.Characteristics() & 0x2000) << "DLL flag";
  EXPECT_EQ(pe.Magic(), 0x10B);  // PE32
}

TEST(ProductDll, ExportsExactlyTheTenFunctionsAtTheirOrdinals) {
  PeFile pe(DllPath());
  ASSERT_FALSE(pe.Empty());
  const std::size_t dir = pe.Offset(pe.DirRva(0));
  const uint32_t base = pe.U32(dir + 16), functions = pe.U32(dir + 20), names = pe.U32(dir + 24);
  const std::size_t nameTable = pe.Offset(pe.U32(dir + 32)), ordTable = pe.Offset(pe.U32(dir + 36));
  const std::size_t funcTable = pe.Offset(pe.U32(dir + 28));
  std::map<std::string, uint32_t> got;
  // Name i pairs with ordinal entry i, a 16-bit index into the function table, not the ordinal
  // itself: base 1 and entry 4 give ordinal 5.
  for (uint32_t i = 0; i < names; ++i) got[pe.Text(pe.U32(nameTable + 4 * i))] = base + pe.U16(ordTable + 2 * i);
  const std::map<std::string, uint32_t> want = {
      {"autoGetScenarioDebugData", 1}, {"autoGetSessionInfo", 2}, {"autoProcessMessage", 3},
      {"autoOpenSessionEx", 4},        {"autoOpenSession", 5},    {"autoGetPerformanceInfo", 6},
      {"autoGetScenarioDefaults", 7},  {"autoEnumScenarios", 8},  {"autoFinalize", 9},
      {"autoInitialize", 10}};
  EXPECT_EQ(got, want);
  // No export without a name, and each ordinal has code behind it.
  uint32_t used = 0;
  // The function table may have zero slots where ordinals are skipped, so only filled slots count.
  for (uint32_t i = 0; i < functions; ++i) used += pe.U32(funcTable + 4 * i) != 0;
  EXPECT_EQ(used, 10u);
}

TEST(ProductDll, ImportsOnlySystemDlls) {
  PeFile pe(DllPath());
  ASSERT_FALSE(pe.Empty());
  std::set<std::string> dlls;
  // Import descriptors are 20 bytes each with no stored count; one with a zero name RVA ends the
  // list.
  for (std::size_t d = pe.Offset(pe.DirRva(1));; d += 20) {
    const uint32_t nameRva = pe.U32(d + 12);
    if (nameRva == 0) break;
    std::string n = pe.Text(nameRva);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    dlls.insert(n);
  }
  const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "user32.dll"};
  EXPECT_TRUE(dlls.count("kernel32.dll"));
  for (const auto& d : dlls) {
    const bool apiSet = d.rfind("api-ms-win-", 0) == 0;
    EXPECT_TRUE(system.count(d) || apiSet) << "imports " << d;
  }
}

}  // namespace
