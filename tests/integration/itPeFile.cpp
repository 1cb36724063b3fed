// The product as a file: an i386 PE DLL whose export table holds exactly the
// ten functions at the ordinals the host's header names, whose imports are
// system DLLs only, and whose version resource carries the project's version,
// the version of the top entry of CHANGELOG.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "plugin/pincall.h"

namespace {

class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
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
  uint32_t DirRva(int i) const { return U32(Optional() + 96 + 8 * i); }
  // File offset of an RVA through the section table.
  std::size_t Offset(uint32_t rva) const {
    const std::size_t sections = Optional() + U16(PeHeader() + 20);
    for (int i = 0; i < U16(PeHeader() + 6); ++i) {
      const std::size_t s = sections + 40 * i;
      const uint32_t va = U32(s + 12), vsize = std::max(U32(s + 8), U32(s + 16)), raw = U32(s + 20);
      if (rva >= va && rva < va + vsize) return raw + (rva - va);
    }
    throw std::runtime_error("rva outside sections");
  }
  std::string Text(uint32_t rva) const { return std::string(&fData.at(Offset(rva))); }
  // A text of count UTF-16 units, or up to its zero; ASCII is all a version resource here holds.
  std::string Wide(std::size_t off, std::size_t count = SIZE_MAX) const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      const uint16_t c = U16(off + 2 * i);
      if (c == 0) break;
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
  }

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

TEST(ProductDll, TheHostsHeaderNamesItsOrdinals) {
  PeFile pe(DllPath());
  ASSERT_FALSE(pe.Empty());
  const std::size_t dir = pe.Offset(pe.DirRva(0));
  const uint32_t base = pe.U32(dir + 16), names = pe.U32(dir + 24);
  const std::size_t nameTable = pe.Offset(pe.U32(dir + 32)), ordTable = pe.Offset(pe.U32(dir + 36));
  std::map<std::string, uint32_t> got;
  for (uint32_t i = 0; i < names; ++i) got[pe.Text(pe.U32(nameTable + 4 * i))] = base + pe.U16(ordTable + 2 * i);
  const std::map<std::string, uint32_t> header = {{"autoGetScenarioDebugData", aoGetScenarioDebugData},
                                                  {"autoGetSessionInfo", aoGetSessionInfo},
                                                  {"autoProcessMessage", aoProcessMessage},
                                                  {"autoOpenSessionEx", aoOpenSessionEx},
                                                  {"autoOpenSession", aoOpenSession},
                                                  {"autoGetPerformanceInfo", aoGetPerformanceInfo},
                                                  {"autoGetScenarioDefaults", aoGetScenarioDefaults},
                                                  {"autoEnumScenarios", aoEnumScenarios},
                                                  {"autoFinalize", aoFinalize},
                                                  {"autoInitialize", aoInitialize}};
  EXPECT_EQ(got, header);
}

// The texts of a VS_VERSIONINFO tree (key -> value) and its fixed part.
struct VersionInfo {
  std::map<std::string, std::string> texts;
  uint32_t fixed[13] = {};
};

void ReadVersionBlock(const PeFile& pe, std::size_t off, VersionInfo& info, int depth) {
  const auto align = [](std::size_t v) { return (v + 3) & ~std::size_t{3}; };
  const std::size_t length = pe.U16(off), valueLength = pe.U16(off + 2), type = pe.U16(off + 4);
  const std::string key = pe.Wide(off + 6);
  const std::size_t value = align(off + 6 + 2 * (key.size() + 1));
  const std::size_t valueBytes = type == 1 ? 2 * valueLength : valueLength;
  if (depth == 0 && valueBytes >= sizeof info.fixed)
    for (std::size_t i = 0; i < 13; ++i) info.fixed[i] = pe.U32(value + 4 * i);
  if (type == 1 && valueLength > 0) info.texts[key] = pe.Wide(value, valueLength);
  for (std::size_t child = align(value + valueBytes); child + 6 <= off + length && depth < 4;) {
    const std::size_t childLength = pe.U16(child);
    if (childLength == 0) break;
    ReadVersionBlock(pe, child, info, depth + 1);
    child = align(child + childLength);
  }
}

VersionInfo ReadVersion(const PeFile& pe) {
  // Resource directory: type 16 (version), its first name, its first language.
  const uint32_t rsrc = pe.DirRva(2);
  const std::size_t root = pe.Offset(rsrc);
  std::size_t dir = root;
  for (int level = 0; level < 3; ++level) {
    const std::size_t entries = pe.U16(dir + 12) + pe.U16(dir + 14);
    std::size_t entry = dir + 16;
    if (level == 0) {
      std::size_t i = 0;
      while (i < entries && pe.U32(entry) != 16) entry = dir + 16 + 8 * ++i;
      if (i == entries) throw std::runtime_error("no version resource");
    }
    const uint32_t to = pe.U32(entry + 4);
    if (level < 2 && !(to & 0x80000000u)) throw std::runtime_error("resource tree too shallow");
    dir = root + (to & 0x7FFFFFFFu);
  }
  VersionInfo info;
  ReadVersionBlock(pe, pe.Offset(pe.U32(dir)), info, 0);
  return info;
}

TEST(ProductDll, CarriesTheProjectsVersion) {
  PeFile pe(DllPath());
  ASSERT_FALSE(pe.Empty());
  const VersionInfo v = ReadVersion(pe);
  EXPECT_EQ(v.fixed[0], 0xFEEF04BDu) << "VS_FIXEDFILEINFO signature";
  EXPECT_EQ(v.texts.count("FileVersion") ? v.texts.at("FileVersion") : "", PINCALL_VERSION);
  EXPECT_EQ(v.texts.count("ProductVersion") ? v.texts.at("ProductVersion") : "", PINCALL_VERSION);
  EXPECT_EQ(v.texts.count("ProductName") ? v.texts.at("ProductName") : "", "pincall");
  // The numbers of the fixed part: major.minor in the high word, patch.0 in the low.
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(PINCALL_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  EXPECT_EQ(v.fixed[2], (major << 16) | minor) << "file version";
  EXPECT_EQ(v.fixed[3], patch << 16);
  EXPECT_EQ(v.fixed[4], (major << 16) | minor) << "product version";
  EXPECT_EQ(v.fixed[5], patch << 16);
}

// Every entry of the changelog under a version and its date, newest first;
// the top one is the version the DLL carries.
TEST(Changelog, EveryEntryHasAVersionAndADateAndTheTopOneIsTheDlls) {
  std::ifstream f(std::string(PINCALL_SOURCE_DIR) + "/CHANGELOG.md");
  ASSERT_TRUE(f) << "CHANGELOG.md";
  const std::regex heading(R"(^## (\d+)\.(\d+)\.(\d+) \((\d{4}-\d{2}-\d{2})\): \S.*$)");
  std::vector<std::string> versions;
  std::vector<std::tuple<int, int, int>> order;
  std::string line, lastDate = "9999-99-99";
  while (std::getline(f, line)) {
    if (line.rfind("## ", 0) != 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, heading)) << "no version and date: " << line;
    versions.push_back(m[1].str() + "." + m[2].str() + "." + m[3].str());
    order.emplace_back(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]));
    EXPECT_LE(m[4].str(), lastDate) << "dates go back in time down the file: " << line;
    lastDate = m[4].str();
  }
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(versions.front(), PINCALL_VERSION);
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_GT(order[i - 1], order[i]) << versions[i];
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
