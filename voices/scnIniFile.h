// The voice definition file in memory: read whole, sections in file order,
// names and keys without regard to letter case, ";" comments, blanks
// trimmed, first occurrence wins. Immutable once parsed, so holders that
// read the same bytes share one copy.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "../core/scnParamList.h"

class tVoiceIniFile {
 public:
  struct Section {
    std::string name;
    std::vector<std::string> lines;  // key=value lines as written, trimmed
  };

  explicit tVoiceIniFile(std::string content);

  // The parsed copy of these bytes, shared with every holder that read the
  // same bytes and alive while one of them holds it.
  static std::shared_ptr<const tVoiceIniFile> Share(std::string content);

  const std::vector<Section>& Sections() const { return fSections; }
  // Lines of the first section of that name; empty when there is none.
  const std::vector<std::string>& SectionLines(std::string_view name) const;

  // The section table of one language, built once per file and language.
  struct Table {
    std::vector<std::pair<std::string, tParamList>> sections;  // upper-case name, normalised lines
    tParamList languages;
    bool failed = false;
  };
  std::shared_ptr<const Table> TableFor(int language, std::shared_ptr<const Table> (*build)(const tVoiceIniFile&, int)) const;

  const std::string& Content() const { return fContent; }

 private:
  std::string fContent;
  std::vector<Section> fSections;
  mutable std::mutex fTablesLock;
  mutable std::map<int, std::shared_ptr<const Table>> fTables;
};
