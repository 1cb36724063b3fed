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
#include <unordered_map>
#include <vector>

#include "core/scnParamList.h"

// One section of a language's table: its normalised key=value lines, and
// the first line of each key found without walking the lines, so that a
// lookup costs the same in a section of five lines and of fifty thousand.
class tVoiceSection {
 public:
  explicit tVoiceSection(tParamList lines);
  // The value after the first "=" of the first line with that key, letter
  // case ignored; empty when none.
  std::string Value(std::string_view key) const;
  const tParamList& Lines() const { return fLines; }

 private:
  tParamList fLines;
  std::unordered_map<std::string, std::size_t> fFirst;  // upper-case key to line
};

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
  // The same for bytes read from the file at path: when they are the bytes
  // last read from that path, its copy is found by one comparison, without
  // hashing them.
  static std::shared_ptr<const tVoiceIniFile> Share(const std::string& path, std::string content);

  const std::vector<Section>& Sections() const { return fSections; }
  // Lines of the first section of that name; empty when there is none.
  const std::vector<std::string>& SectionLines(std::string_view name) const;

  // The section table of one language, built once per file and language.
  struct Table {
    std::vector<std::pair<std::string, tVoiceSection>> sections;  // upper-case name, in file order
    std::unordered_map<std::string, std::size_t> first;           // upper-case name to its first entry
    tParamList languages;
    bool failed = false;
  };
  std::shared_ptr<const Table> TableFor(int language,
                                        std::shared_ptr<const Table> (*build)(const tVoiceIniFile&, int)) const;

  const std::string& Content() const { return fContent; }

 private:
  std::string fContent;
  std::vector<Section> fSections;
  mutable std::mutex fTablesLock;
  mutable std::map<int, std::shared_ptr<const Table>> fTables;
};
