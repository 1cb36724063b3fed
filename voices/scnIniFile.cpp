/*
 * Parses a voice file once into sections of raw lines and shares the parsed copy between holders.
 * Opening by path first tries the copy last read from that path, then falls back to a search by
 * content hash, and parses only when both miss. The caches hold weak pointers, so the holders
 * alone keep a copy alive. One global lock guards both caches, while each file has a lock of its
 * own for the language tables that TableFor builds on demand.
 */
#include "voices/scnIniFile.h"

#include <functional>
#include <unordered_map>

#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnIniLines.h"

tVoiceIniFile::tVoiceIniFile(std::string content) : fContent(std::move(content)) {
  Section* current = nullptr;
  ini::ForEachLine(fContent, [&](int, ini::LineKind kind, std::string_view line) {
    if (kind == ini::LineKind::Section) {
      fSections.push_back({std::string(line), {}});
      // push_back may move the sections, so the pointer is taken again after each one; none is
      // added while it is in use.
      current = &fSections.back();
    } else if (kind == ini::LineKind::Entry && current != nullptr) {
      current->lines.emplace_back(line);  // lines before the first section are ignored
    }
  });
}

tVoiceSection::tVoiceSection(tParamList lines) : fLines(std::move(lines)) {
  for (std::size_t i = 0; i < fLines.Count(); ++i) {
    const std::string& line = fLines.Line(i);
    if (line.find('=') == std::string::npos) continue;
    // The line's index is stored rather than its address, so the map stays right when the section
    // is copied or moved.
    fFirst.emplace(text1251::UpperCase(tParamList::NameOf(line)), i);  // keeps the first
  }
}

std::string tVoiceSection::Value(std::string_view key) const {
  const auto it = fFirst.find(text1251::UpperCase(key));
  return it == fFirst.end() ? std::string() : std::string(tParamList::ValueOf(fLines.Line(it->second)));
}

const std::vector<std::string>& tVoiceIniFile::SectionLines(std::string_view name) const {
  // Static, so that the reference returned for an unknown name stays valid; a reference to a found
  // section lives as long as this file object.
  static const std::vector<std::string> none;
  for (const auto& s : fSections)
    if (text1251::SameText(s.name, name)) return s.lines;
  return none;
}

std::shared_ptr<const tVoiceIniFile::Table> tVoiceIniFile::TableFor(
    int language, std::shared_ptr<const Table> (*build)(const tVoiceIniFile&, int)) const {
  std::lock_guard<std::mutex> hold(fTablesLock);
  auto& slot = fTables[language];
  // The build runs under fTablesLock, so a second caller waits for the table instead of building
  // it twice. The builder must not call TableFor on the same file: the mutex is not recursive. A
  // null result is not remembered, and the next call builds again.
  if (!slot) slot = build(*this, language);
  return slot;
}

namespace {
// Holders open their files on host threads and on the worker alike.
std::mutex gShareLock;
}  // namespace

std::shared_ptr<const tVoiceIniFile> tVoiceIniFile::Share(const std::string& path, std::string content) {
  // Every session opens its voice file when it starts; the file seldom changes.
  static std::unordered_map<std::string, std::weak_ptr<const tVoiceIniFile>> lastRead;
  {
    // Held only for this block: the other Share takes the same non-recursive lock, so calling it
    // from inside would deadlock.
    std::lock_guard<std::mutex> hold(gShareLock);
    const auto it = lastRead.find(path);
    if (it != lastRead.end())
      if (auto alive = it->second.lock(); alive && alive->Content() == content) return alive;
  }
  auto file = Share(std::move(content));
  std::lock_guard<std::mutex> hold(gShareLock);
  lastRead[path] = file;
  return file;
}

std::shared_ptr<const tVoiceIniFile> tVoiceIniFile::Share(std::string content) {
  static std::unordered_multimap<std::size_t, std::weak_ptr<const tVoiceIniFile>> cache;
  // Hashed before the lock is taken, to keep a long file from holding up other openers.
  const std::size_t key = std::hash<std::string>()(content);
  std::lock_guard<std::mutex> hold(gShareLock);
  auto range = cache.equal_range(key);
  for (auto it = range.first; it != range.second;) {
    if (auto alive = it->second.lock()) {
      // Different contents can have the same hash, so the bytes decide; this is also why the cache
      // is a multimap.
      if (alive->Content() == content) return alive;
      ++it;
    } else {
      it = cache.erase(it);  // the last holder of that copy has let go
    }
  }
  // Parsed with the lock still held, so two threads bringing the same new bytes end up with one
  // copy.
  auto fresh = std::make_shared<const tVoiceIniFile>(std::move(content));
  cache.emplace(key, fresh);
  return fresh;
}
