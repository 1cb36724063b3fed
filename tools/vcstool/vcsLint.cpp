/*
 * Checks a voice definition file in two forms: as raw lines, which keep the line numbers for
 * messages, and through the plug-in's own reader, which decides what a language finds. Linter::Run
 * reads the lines into fSections, builds a context of visible sections per language, then selects
 * each language in the shared fHolder and checks its events, phrases, macros and keys. Those
 * checks mark sections as read and collect voice numbers on the way, so the searches for unread
 * sections and for numbers without words have to come last. Findings gather in fOut and are sorted
 * by line at the end.
 */
#include "vcsLint.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "core/scnCommaText.h"
#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnIniLines.h"
#include "voices/scnMacroTable.h"
#include "voices/scnVoices.h"
#include "tools/testhost/hostText.h"
#include "vcsEvents.h"

namespace vcs {

using phrase::ItemKind;
using phrase::PhraseItem;

// Splits a line at its first tab into number and words, a later line replacing an earlier one with
// the same number. The number stays text and CheckCatalog asks for plain decimal, so "0012" would
// not match voice message 12. It fails only when the file cannot be opened; lines without a tab
// are passed over.
bool LoadCatalog(const std::string& path, Catalog& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode leaves the carriage return of a CR LF line end in place; without this it would
    // become part of the words.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return true;
}

std::string FormatDiagnostic(const std::string& file, const Diagnostic& d) {
  return file + ":" + std::to_string(d.line) + ": " + (d.error ? "error: " : "warning: ") + d.message;
}

bool HasError(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return d.error; });
}

namespace {

// The lines of a section, or null when the file has none of that name.
const tParamList* SectionLines(const tAutoVoiceHolder& holder, std::string_view name) {
  // The answer depends on the language last selected in the holder, so SelectLanguage has to come
  // first.
  const tVoiceSection* section = holder.FindSection(name);
  return section != nullptr ? &section->Lines() : nullptr;
}

std::string Upper(std::string_view s) { return text1251::UpperCase(s); }

// The items of a list that a play command sends as voice numbers.
int VoiceNumbers(const std::string& list) {
  int n = 0;
  for (const auto& item : comma::Split(list)) {
    int32_t v;
    // The condition adds 1 or 0. A number whose low 16 bits are 0xFFFF, such as -1 or 65535, is
    // left out, so "101,-1,102" counts as 2.
    n += inttext::TryParseInt32(item, v) && static_cast<uint16_t>(v) != 0xFFFF;
  }
  return n;
}
// File texts are Windows-1251; messages are UTF-8.
std::string U(std::string_view s) { return host::FromCp1251(std::string(s)); }
std::string Q(std::string_view s) { return "\"" + U(s) + "\""; }

// Key and value are trimmed but otherwise as written. Duplicate keys stay in the list so that
// CheckSections can report them with their lines.
struct Entry {
  std::string key, value;
  int line;
};
struct Section {
  std::string name;
  int line;
  std::vector<Entry> entries;
  // Set through MarkRead when a context uses the section; CheckUnread reports the sections where
  // it is still false.
  bool read = false;
  std::string unreadWhy;  // a more precise reason than "nothing reads it"
};

// What the phrases of one language ask for.
struct Uses {
  bool numbers = false;            // anything that reads Numbers(Amount)
  std::set<std::string> kinds;     // NUMBER kinds (upper case), besides AMOUNT
  std::set<std::string> dayKinds;  // kinds that speak only the day of a date
  bool anyKind = false;            // a kind taken from a variable
  bool currency = false, currencyAmount = false;
  std::set<std::string> currencies;                 // literal currency arguments
  std::map<std::string, std::set<char>> timeUnits;  // variant (upper case) -> D/M/H/N/S, '*' = all units
  bool anyVariant = false;
  bool macros = false;
};

// One language's view of the file: which section serves under which base name, for example
// "EVENTS" with the index of [Events.1]. Language -1 is the state before a language is chosen.
struct Context {
  int language = -1;
  std::string label;                   // for messages
  std::map<std::string, int> visible;  // upper-case name -> section index
  int Find(const std::string& upper) const {
    auto it = visible.find(upper);
    return it == visible.end() ? -1 : it->second;
  }
};

// A voice number that a phrase can send, kept with its text and Base so that CheckCatalog can show
// where it comes from: 12 written under Base 1000 gives number 1012. The sum is formed in unsigned
// arithmetic, so too large a value wraps around instead of being undefined.
struct Produced {
  uint32_t number;
  int line;
  std::string written;
  int32_t base;
};

// Made for a single Run: findings, sections and voice numbers pile up in the fields and are not
// reset. The catalogue is borrowed, has to outlive the object, and may be null, which leaves out
// CheckCatalog.
class Linter {
 public:
  Linter(const std::string& path, const Catalog* catalog) : fPath(path), fCatalog(catalog) {}
  std::vector<Diagnostic> Run();

 private:
  void Add(int line, bool error, const std::string& message) { fOut.push_back({line, error, message}); }
  bool CheckEncoding(const std::string& bytes);
  void ReadModel(const std::string& bytes);
  void CheckSections();
  void BuildContexts();
  void CheckContext(Context& c);
  void CheckEvents(Context& c);
  void CheckService(Context& c, Uses& uses);
  void CheckMacros(Context& c, Uses& uses);
  void CheckKeys(Context& c, const Uses& uses);
  void CheckUnread();
  void CheckCatalog();

  // Reads a phrase with the plug-in's tokenizer and reports what it drops.
  void Phrase(std::string_view text, int line, const std::string& where, int32_t base, Context& c, Uses& uses,
              bool service, bool top = true);
  void EventPhrase(std::string_view text, int line, const std::string& where, int32_t base);
  void Call(const PhraseItem& item, int line, const std::string& where, int32_t base, Context& c, Uses& uses,
            bool service);
  void Balance(std::string_view text, int line, const std::string& where);
  // A phrase of more voice numbers than one play command carries.
  void TooLong(int numbers, int line, const std::string& where, const std::string& with) {
    // With a limit of 32, a count of 35 is reported with the last 3 as not heard; exactly 32
    // passes.
    if (numbers > kNumberListEntries)
      Add(line, false,
          where + " yields " + std::to_string(numbers) + " voice numbers" + with + "; a play command carries at most " +
              std::to_string(kNumberListEntries) + ", so the last " + std::to_string(numbers - kNumberListEntries) +
              " are not heard");
  }

  const Section* SectionOf(const Context& c, const std::string& upper) const {
    const int i = c.Find(upper);
    return i < 0 ? nullptr : &fSections[i];
  }
  std::string SectionLabel(const Context& c, const std::string& upper) const {
    const Section* s = SectionOf(c, upper);
    return s ? "[" + U(s->name) + "]" : "[" + U(upper) + "] of " + c.label;
  }
  // Without such a section the message points to [Languages] instead, so that it still leads to a
  // place in the file.
  int LineOf(const Context& c, const std::string& upper) const {
    const Section* s = SectionOf(c, upper);
    return s ? s->line : fLanguagesLine;
  }
  // A name that the context does not see is ignored, so callers need not test for it first.
  void MarkRead(const Context& c, const std::string& upper) {
    const int i = c.Find(upper);
    if (i >= 0) fSections[i].read = true;
  }

  std::string fPath;
  const Catalog* fCatalog;
  std::vector<Diagnostic> fOut;
  std::vector<Section> fSections;
  std::vector<std::pair<int, std::string>> fLanguages;  // number, name (as written)
  // 0 until ReadModel finds the section, which is also how the missing section is recognised
  // there.
  int fLanguagesLine = 0;
  std::vector<Context> fContexts;
  // One reader shared by the contexts; its lookups answer for the language that CheckContext
  // selected last.
  tAutoVoiceHolder fHolder;
  std::vector<Produced> fProduced;
};

std::vector<Diagnostic> Linter::Run() {
  std::ifstream in(fPath, std::ios::binary);
  if (!in) {
    Add(0, true, "cannot read the file");
    return fOut;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A wrong encoding does not end the run: the raw lines and sections are still checked. The
  // checks per language are left out then, because names and phrases read in the wrong character
  // set would bring up follow-on errors.
  const bool encodingOk = CheckEncoding(bytes);
  ReadModel(bytes);
  CheckSections();
  // The reader takes folder and name apart: "v/a.ini" becomes "v/" and "a.ini", and a bare "a.ini"
  // gets the folder "./".
  const auto slash = fPath.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "./" : fPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? fPath : fPath.substr(slash + 1);
  if (fHolder.LoadVoiceFile(dir, name, nullptr) != 0) {
    Add(0, true, "the plug-in's reader cannot open the file");
  } else if (encodingOk) {
    BuildContexts();
    // This loop sets the read marks and fills fProduced, which CheckUnread and CheckCatalog
    // evaluate; run before it, they would report sections as unread and miss voice numbers.
    for (auto& c : fContexts) CheckContext(c);
    CheckUnread();
    if (fCatalog) CheckCatalog();
  }
  // A stable sort keeps findings of the same line in the order in which the checks made them.
  std::stable_sort(fOut.begin(), fOut.end(), [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return fOut;
}

// Windows-1251 has a character for every byte but 0x98; a text that reads as
// UTF-8 with letters beyond ASCII was saved by an editor in UTF-8.
bool Linter::CheckEncoding(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    Add(1, true, "the file is UTF-8 (it begins with a byte order mark); save it in Windows-1251");
    return false;
  }
  // firstWide is the line of the first multi-byte character, 0 while there is none. A plain ASCII
  // file ends with utf8 still true and firstWide 0 and passes, since both encodings agree on those
  // bytes.
  int line = 1, firstWide = 0;
  bool utf8 = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') ++line;
    if (c < 0x80) continue;
    if (c == 0x98) {
      Add(line, true, "byte 0x98 is no Windows-1251 character");
      return false;
    }
    // After one broken sequence the text cannot be UTF-8, and the loop goes on just to count lines
    // and look for byte 0x98.
    if (!utf8) continue;
    // The lead byte tells how many continuation bytes follow: 0xD0 gives 1, 0xE2 gives 2 and 0xF0
    // gives 3. A continuation byte without a lead, such as 0x90, gives -1.
    int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // 0xC0 and 0xC1 cannot begin a valid UTF-8 character, and a sequence that the end of the file
    // cuts short is not valid either.
    if (more < 0 || c == 0xC0 || c == 0xC1 || i + more >= bytes.size() + 0) {
      utf8 = false;
      continue;
    }
    for (int k = 1; k <= more; ++k)
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) utf8 = false;
    if (!utf8) continue;
    if (firstWide == 0) firstWide = line;
    // Steps over the continuation bytes. One of them can be 0x98, as in the UTF-8 letter 0xD0
    // 0x98, and must not reach the test for that byte above.
    i += more;
  }
  if (utf8 && firstWide != 0) {
    Add(firstWide, true,
        "the file is UTF-8, not Windows-1251 (the first such letters are on this line); save it in Windows-1251");
    return false;
  }
  return true;
}

// Builds fSections and fLanguages from the raw lines. Lines that hold no key and value, or stand
// before the first section, are reported here and left out, so the later checks deal with entries
// only.
void Linter::ReadModel(const std::string& bytes) {
  Section* current = nullptr;
  ini::ForEachLine(bytes, [&](int number, ini::LineKind kind, std::string_view text) {
    if (kind == ini::LineKind::Section) {
      fSections.push_back({std::string(text), number, {}, false, {}});
      // push_back may move the sections to new memory and leave the old pointer dangling, so
      // current is taken anew after it.
      current = &fSections.back();
      return;
    }
    if (kind != ini::LineKind::Entry) return;
    if (current == nullptr) {
      Add(number, false, "line before the first section is ignored");
      return;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
      if (text.front() == '[') Add(number, true, "section name without its closing \"]\": the line is ignored");
      else Add(number, false, "line without \"=\" in " + Q("[" + current->name + "]") + " is ignored");
      return;
    }
    // Split at the first "=", so a value may hold further ones: "1=a=b" has the key "1" and the
    // value "a=b".
    current->entries.push_back({Trimmed(text.substr(0, eq)), Trimmed(text.substr(eq + 1)), number});
  });
  for (const auto& s : fSections)
    if (text1251::SameText(s.name, "Languages")) {
      fLanguagesLine = s.line;
      for (const auto& e : s.entries) {
        int32_t n;
        if (!inttext::TryParseInt32(e.key, n)) {
          Add(e.line, true, "language number " + Q(e.key) + " is not an integer");
          continue;
        }
        if (e.value.empty()) Add(e.line, false, "language " + std::to_string(n) + " has no name: it does not exist");
        else fLanguages.push_back({n, e.value});
      }
      // Only the first [Languages] counts; CheckSections notes the reason for a second one.
      break;
    }
  if (fLanguagesLine == 0)
    Add(1, true, "no [Languages] section: no language can be chosen and every call ends at the language choice");
}

// Keys and bases inside each section; sections that appear twice.
void Linter::CheckSections() {
  std::map<std::string, int> firstSection;
  for (auto& s : fSections) {
    const std::string upper = Upper(s.name);
    // emplace keeps the line of the first section, and fresh tells whether the name is new. Names
    // are compared in upper case, so [events.1] repeats [Events.1].
    auto [it, fresh] = firstSection.emplace(upper, s.line);
    if (!fresh) {
      // Stored instead of reported at once: CheckUnread gives it out later in place of its general
      // reasons, so the section gets one message and not two.
      s.unreadWhy = "section " + Q("[" + s.name + "]") + " appears again: only the first, on line " +
                    std::to_string(it->second) + ", is read";
    }
    std::map<std::string, int> firstKey;
    for (const auto& e : s.entries) {
      auto [k, freshKey] = firstKey.emplace(Upper(e.key), e.line);
      if (!freshKey)
        Add(e.line, false,
            "duplicate key " + Q(e.key) + " in " + Q("[" + s.name + "]") + ": the first, on line " +
                std::to_string(k->second) + ", counts");
      // A repeated Base is not examined, since the first one counts. An empty Base passes without
      // a message.
      if (text1251::SameText(e.key, "Base") && freshKey) {
        int32_t v;
        if (!e.value.empty() && !inttext::TryParseInt32(e.value, v))
          Add(e.line, true,
              "Base " + Q(e.value) + " is not an integer (decimal, or hexadecimal after \"$\"): it counts as 0");
      }
    }
  }
}

// The text has to be longer than the tail, so a section named just ".1" is not taken for the
// variant of an empty name.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The sections each language sees, by the holder's rules of choosing a
// language's variant; kept with their place in the file for the messages.
void Linter::BuildContexts() {
  // Gives the first section of that upper-case name, or -1, in line with the rule that a repeated
  // section is not read.
  auto firstNamed = [&](const std::string& upper) {
    for (std::size_t i = 0; i < fSections.size(); ++i)
      if (Upper(fSections[i].name) == upper) return static_cast<int>(i);
    return -1;
  };
  // Sections without a point in their name serve before a language is chosen. This context goes in
  // first, with the default language -1.
  Context none;
  none.label = "the sections without a language";
  for (const auto& s : fSections) {
    const std::string upper = Upper(s.name);
    if (upper.find('.') == std::string::npos) none.visible.emplace(upper, firstNamed(upper));
  }
  fContexts.push_back(none);
  for (const auto& [number, name] : fLanguages) {
    // The reader has the last word on which languages exist; one it does not accept gets no
    // context, and its sections are not marked as read for it.
    if (!fHolder.LanguageExists(number)) continue;
    Context c;
    c.language = number;
    c.label = "language " + std::to_string(number) + " (" + U(Trimmed(name)) + ")";
    // For language 1 with the name RU the two suffixes are ".1" and ".RU".
    const std::string a = "." + std::to_string(number), b = "." + Upper(Trimmed(name));
    for (const auto& s : fSections) {
      std::string upper = Upper(s.name);
      // [Events.1] and [Events.RU] both shrink to EVENTS, while sections with another suffix are
      // passed over.
      if (EndsWith(upper, a)) upper.resize(upper.size() - a.size());
      else if (EndsWith(upper, b)) upper.resize(upper.size() - b.size());
      else continue;
      // The first variant met settles the base name for both spellings, so the other one has
      // nothing left to decide.
      if (c.visible.count(upper)) continue;
      // The section with the number goes first, unless it is missing or has no entries; then the
      // one with the name serves, if there is one. With an empty [Events.1] and a filled
      // [Events.RU] the index is that of [Events.RU], and [Events.1] gets the reason why it is not
      // read.
      int index = firstNamed(upper + a);
      if (index < 0 || fSections[index].entries.empty()) {
        const int byName = firstNamed(upper + b);
        if (byName >= 0) {
          if (index >= 0 && fSections[index].unreadWhy.empty())
            fSections[index].unreadWhy = "section " + Q("[" + fSections[index].name + "]") + " holds no line, so [" +
                                         U(fSections[byName].name) + "] serves instead";
          index = byName;
        }
      } else if (const int byName = firstNamed(upper + b); byName >= 0 && fSections[byName].unreadWhy.empty()) {
        fSections[byName].unreadWhy = "section " + Q("[" + fSections[byName].name + "]") + " is never read: [" +
                                      U(fSections[index].name) + "] holds the lines of that language";
      }
      // index cannot be -1 here: the section that led to this point carries one of the two
      // suffixes, so at least one lookup has found something.
      c.visible.emplace(upper, index);
    }
    fContexts.push_back(c);
  }
}

// The order matters: the holder has to stand on this language before the first lookup, and
// CheckService and CheckMacros fill uses before CheckKeys turns it into a list of needed keys.
void Linter::CheckContext(Context& c) {
  if (c.language == -1) fHolder.SelectLanguage(-1, nullptr);
  else fHolder.SelectLanguage(c.language, nullptr);
  // This takes effect in the context without a language, where [Languages] is visible under its
  // plain name.
  MarkRead(c, "LANGUAGES");
  CheckEvents(c);
  if (c.language == -1) return;  // before a language is chosen only events are played
  Uses uses;
  CheckService(c, uses);
  CheckMacros(c, uses);
  CheckKeys(c, uses);
}

// Compares in both directions: first the events of the scenario that the section lacks, then the
// lines of the section that match no event.
void Linter::CheckEvents(Context& c) {
  MarkRead(c, "EVENTS");
  const Section* events = SectionOf(c, "EVENTS");
  int count = 0;
  const VoiceEvent* all = VoiceEvents(count);
  for (int i = 0; i < count; ++i) {
    const VoiceEvent& e = all[i];
    // Before a language is chosen only the events marked beforeLanguage can play, 0 to 3 in the
    // table; reporting the others there would be a false alarm.
    if (c.language == -1 && !e.beforeLanguage) continue;
    // The phrase comes from the holder, so an event whose line is there but yields an empty phrase
    // counts as lacking too.
    if (!fHolder.GetEventPhrase(e.number).empty()) continue;
    const std::string where = events ? "[" + U(events->name) + "]" : "[Events] of " + c.label;
    Add(events ? events->line : fLanguagesLine, !e.optional,
        where + " lacks event " + std::to_string(e.number) + ", " + e.purpose + ": callers hear nothing there");
  }
  if (!events) return;
  int32_t base = 0;
  fHolder.FindSection("Events", &base);
  for (const auto& entry : events->entries) {
    if (text1251::SameText(entry.key, "Base")) continue;
    int32_t n;
    if (!inttext::TryParseInt32(entry.key, n) || !FindVoiceEvent(n)) {
      Add(entry.line, false, "the scenario plays no event " + Q(entry.key) + ": the line is never read");
      continue;
    }
    EventPhrase(entry.value, entry.line, "event " + entry.key, base);
  }
}

// Event phrases are played as written (or rebased): no macro, variable or
// word in them reaches a caller.
void Linter::EventPhrase(std::string_view text, int line, const std::string& where, int32_t base) {
  Balance(text, line, where);
  // NextPhraseItem cuts one item at a time off the front of rest. What rest still holds after the
  // End item is text that the tokenizer could not read.
  std::string_view rest = text;
  int numbers = 0;
  for (;;) {
    const PhraseItem item = phrase::NextPhraseItem(rest);
    if (item.kind == ItemKind::End) break;
    if (item.kind == ItemKind::Integer) {
      ++numbers;
      int32_t v;
      if (inttext::TryParseInt32(item.value, v))
        fProduced.push_back({static_cast<uint32_t>(v) + static_cast<uint32_t>(base), line, item.value, base});
    } else if (item.kind != ItemKind::Empty) {
      // Puts the item back into its written form for the message, because its value comes without
      // the "%", the "@" or the parentheses.
      const std::string shown = item.kind == ItemKind::Call         ? item.value + "(" + item.args + ")"
                                : item.kind == ItemKind::Variable   ? "%" + item.value
                                : item.kind == ItemKind::NamedMacro ? "@" + item.value
                                                                    : item.value;
      Add(line, false,
          where + ": " + Q(shown) +
              " is no voice message number; event phrases are not expanded, so the host skips it");
    }
  }
  TooLong(numbers, line, where, "");
  const std::string_view left = TrimView(rest);
  if (!left.empty()) {
    // Names just the item where reading stopped, up to the first comma or blank: with "#7, 12"
    // left over, bad is "#7".
    const std::string bad(left.substr(0, left.find_first_of(", ")));
    // Without a Base the phrase goes out as written and the host skips one item, which is a
    // warning. Under a Base the phrase is rebuilt, and everything from the bad item on is lost,
    // which is an error.
    if (base != 0) Add(line, true, where + ": reading stops at " + Q(bad) + "; " + Q(left) + " is dropped");
    else Add(line, false, where + ": " + Q(bad) + " is no voice message number; the host skips it");
  }
}

void Linter::Balance(std::string_view text, int line, const std::string& where) {
  // The first ")" without a partner takes depth below zero and is reported once. In ")(" the later
  // "(" brings depth back to 0, so no second message about an open parenthesis follows.
  int depth = 0, quotes = 0;
  bool reported = false;
  for (char ch : text) {
    if (ch == '"') ++quotes;
    if (ch == '(') ++depth;
    if (ch == ')' && --depth < 0 && !reported) {
      Add(line, true, where + ": unbalanced parentheses: a \")\" without its \"(\"");
      reported = true;
    }
  }
  if (depth > 0)
    Add(line, true,
        where + ": unbalanced parentheses: " + std::to_string(depth) +
            " \"(\" not closed, so the call takes the rest of the phrase");
  // An odd number of quotes is reported as unbalanced; an even number is still an error, because
  // reading ends at the first quote.
  if (quotes % 2 != 0) Add(line, true, where + ": unbalanced quotes");
  else if (quotes > 0) Add(line, true, where + ": a phrase cannot hold quotes; reading stops at the first one");
}

// Walks the items once, collecting voice numbers in fProduced and the needs of macros in uses.
// Call hands the arguments back to this method with top false, so that parentheses and quotes are
// counted just once, on the whole phrase. With service set, variables are checked against those of
// the account announcement.
void Linter::Phrase(std::string_view text, int line, const std::string& where, int32_t base, Context& c, Uses& uses,
                    bool service, bool top) {
  if (top) Balance(text, line, where);
  std::string_view rest = text;
  for (;;) {
    // Taken before the item is cut off, because the Call case has to look at the character behind
    // the closing parenthesis.
    const std::string_view before = TrimView(rest);
    const PhraseItem item = phrase::NextPhraseItem(rest);
    if (item.kind == ItemKind::End) break;
    switch (item.kind) {
      case ItemKind::Integer: {
        int32_t v;
        if (inttext::TryParseInt32(item.value, v))
          fProduced.push_back({static_cast<uint32_t>(v) + static_cast<uint32_t>(base), line, item.value, base});
        break;
      }
      case ItemKind::Variable:
        if (service && !IsServiceVariable(item.value))
          Add(line, false,
              where + ": variable %" + U(item.value) +
                  " is never set (the account announcement has ACCOUNT.KIND, ACCOUNT.CURR, ACCOUNT.SUMM, "
                  "ACCOUNT.LASTSERVTIME, ACCOUNT.LASTSERVCURR, ACCOUNT.LASTSERVPAY): it is empty");
        break;
      case ItemKind::NamedMacro: {
        uses.macros = true;
        MarkRead(c, "MACRO");
        const Section* macros = SectionOf(c, "MACRO");
        // The holder decides whether the macro exists and has a text; the section from the model
        // is needed for its name in the message.
        const tParamList* list = SectionLines(fHolder, "Macro");
        if (list == nullptr || list->Value(item.value).empty())
          Add(line, true,
              where + ": named macro @" + U(item.value) + " is not in " +
                  (macros ? "[" + U(macros->name) + "]" : "a [Macro] section of " + c.label) + ": it speaks nothing");
        break;
      }
      case ItemKind::Call: {
        Call(item, line, where, base, c, uses, service);
        // The ")" takes the one character after it along.
        const std::size_t length = item.value.size() + item.args.size() + 2;
        // In "NUMBER(X,5)7,8" the length is 6 + 3 + 2 = 11, so before[10] is the ")" and
        // before[11] the "7" that is lost. A call that is not closed takes the rest of the phrase
        // as its arguments, so nothing stands behind it and the test fails.
        if (before.size() > length && before[length - 1] == ')') {
          const char next = before[length];
          if (next != ',' && next != ' ')
            Add(line, true,
                where + ": " + Q(std::string(1, next)) + " right after the \")\" of " + U(item.value) +
                    " is swallowed with the call");
        }
        break;
      }
      // Nothing to check in these; the end has left the loop above.
      case ItemKind::End:
      case ItemKind::Empty:
      case ItemKind::Real:
      case ItemKind::Word: break;
    }
  }
  const std::string_view left = TrimView(rest);
  if (!left.empty()) {
    const std::string bad(left.substr(0, left.find_first_of(", ")));
    Add(line, true,
        where + ": reading stops at " + Q(bad) + " (it is no item of a phrase); " + Q(left) + " is dropped");
  }
}

// Goes over the arguments twice: first to collect them by place for the checks of this macro, then
// through Phrase to check their content, including nested calls. An unknown macro ends after the
// second pass, as it has no known places. For the others, uses records which sections and keys the
// macro will read, and CheckKeys looks them up later.
void Linter::Call(const PhraseItem& item, int line, const std::string& where, int32_t base, Context& c, Uses& uses,
                  bool service) {
  const std::string name = Upper(item.value);
  const phrase::MacroInfo* macro = phrase::FindMacro(name);
  if (macro == nullptr) {
    Add(line, true, where + ": unknown macro " + U(item.value) + ": it speaks nothing");
  }
  // The arguments as the macro will see their places.
  std::vector<PhraseItem> args;
  bool variable = false;
  {
    std::string_view rest = item.args;
    bool first = true;
    for (;;) {
      PhraseItem a = phrase::NextPhraseItem(rest);
      if (a.kind == ItemKind::End) break;
      // An empty first argument is left out of args to keep the indexes equal to what the macro
      // sees: in NUMBER(,5) the 5 becomes argument 0, the kind, and the number is missing.
      if (first && a.kind == ItemKind::Empty && macro != nullptr)
        Add(line, false,
            where + ": the empty first argument of " + name + " vanishes; the arguments after it move up one place");
      else args.push_back(a);
      if (a.kind == ItemKind::NamedMacro || a.kind == ItemKind::Variable) variable = true;
      if (a.kind == ItemKind::NamedMacro) variable = true;
      first = false;
    }
  }
  Phrase(item.args, line, where + ", in " + U(item.value) + "()", base, c, uses, service, false);
  if (macro == nullptr) return;
  const int count = static_cast<int>(args.size());
  bool named = false;
  for (const auto& a : args) named |= a.kind == ItemKind::NamedMacro;
  const std::string shape = name + "(" + macro->arguments + ")";
  // A named macro may bring commas of its own, so the number of arguments is not known here and
  // goes unchecked. A maxArgs below 0 means that there is no upper limit.
  if (!named && (count < macro->minArgs || (macro->maxArgs >= 0 && count > macro->maxArgs)))
    Add(line, true,
        where + ": " + name + " takes " +
            (macro->maxArgs < 0 ? "at least " + std::to_string(macro->minArgs)
             : macro->minArgs == macro->maxArgs
                 ? std::to_string(macro->minArgs)
                 : std::to_string(macro->minArgs) + " to " + std::to_string(macro->maxArgs)) +
            " arguments, " + shape + "; it is given " + std::to_string(count));
  // A place past the end gives a default PhraseItem, so the checks below can ask for optional
  // arguments without testing count first.
  auto arg = [&](int i) { return i < count ? args[i] : PhraseItem{}; };
  // Gives the kind in upper case as far as the text shows it: a missing or empty argument means
  // AMOUNT, and an empty result means that the kind is not known until the call.
  auto literalKind = [&](int i) -> std::string {
    const PhraseItem a = arg(i);
    if (a.kind == ItemKind::End || a.kind == ItemKind::Empty) return "AMOUNT";
    if (a.kind == ItemKind::Word) return Upper(a.value);
    return {};  // from a variable or another macro
  };
  auto rebased = [&](int i, const char* what) {
    if (arg(i).kind == ItemKind::Integer)
      Add(line, false,
          where + ": " + name + " " + what + " " + U(arg(i).value) +
              " is rebased into a voice number and no longer reads as a real number; write it with a point (" +
              U(arg(i).value) + ".0) or take it from a variable");
  };
  // A word where the macro reads a number: it does not read, so nothing is said.
  auto notANumber = [&](int i, const char* what) {
    if (arg(i).kind == ItemKind::Word)
      Add(line, true,
          where + ": " + name + " " + what + " " + Q(arg(i).value) +
              " is a word, not a number: it speaks nothing; write a number or take it from a variable");
  };
  // A literal integer is rebased with the section's Base before the macro reads it.
  auto underBase = [&](int i, const char* what) {
    // With Base 1000 a literal 5 is heard as 1005. The sum for the message is formed in 64 bits,
    // so it cannot overflow.
    int32_t v;
    if (base != 0 && arg(i).kind == ItemKind::Integer && inttext::TryParseInt32(arg(i).value, v))
      Add(line, false,
          where + ": " + name + " " + what + " " + U(arg(i).value) + " is rebased by Base=" + std::to_string(base) +
              " and heard as " + std::to_string(static_cast<int64_t>(v) + base) + "; take the number from a variable");
  };
  if (macro->speaksNumbers) uses.numbers = true;
  if (name == "NUMBER") {
    const std::string kind = literalKind(0);
    if (kind.empty()) uses.anyKind = true;
    else if (kind != "AMOUNT") uses.kinds.insert(kind);
    if (arg(1).kind == ItemKind::Real)
      Add(line, true, where + ": NUMBER " + U(arg(1).value) + " is no integer: it speaks nothing");
    notANumber(1, "number");
    underBase(1, "number");
  } else if (name == "CURRENCY") {
    uses.currency = true;
    const std::string kind = literalKind(0);
    // A kind that is not known may turn out to be AMOUNT, so the key "empty" is asked for as well.
    // AMOUNT by default, with the argument missing or empty, does not ask for it; AMOUNT written
    // out does.
    if (kind.empty()) uses.anyKind = true, uses.currencyAmount = true;
    else if (kind == "AMOUNT" && arg(0).kind == ItemKind::Word) uses.currencyAmount = true;
    else if (kind != "AMOUNT") uses.kinds.insert(kind);
    if (arg(1).kind == ItemKind::Word) uses.currencies.insert(Trimmed(arg(1).value));
    if (arg(1).kind == ItemKind::Integer)
      Add(line, true,
          where + ": CURRENCY currency " + U(arg(1).value) +
              " is rebased into a voice number and names no currency; take the code from a variable");
    rebased(2, "amount");
    notANumber(2, "amount");
  } else if (name == "DATE") {
    const std::string kind = literalKind(0);
    const PhraseItem mask = arg(1), variant = arg(3);
    std::string v = variant.kind == ItemKind::Word ? Upper(variant.value) : std::string();
    if (variant.kind != ItemKind::Word && variant.kind != ItemKind::End && variant.kind != ItemKind::Empty)
      uses.anyVariant = true;
    // Creating the entry is enough to make CheckKeys look for the TimeUnits section, even when the
    // mask then adds no unit.
    auto& units = uses.timeUnits[v];
    if (mask.kind == ItemKind::Word) {
      // Mask "DM" enters D and M. D also asks for the day words of the kind, which live in a
      // Numbers section; M becomes the month keys in CheckKeys, where minutes go by N.
      for (char ch : Upper(mask.value)) {
        if (ch == 'D') {
          if (kind.empty()) uses.anyKind = true;
          else if (kind != "AMOUNT") uses.dayKinds.insert(kind);
        }
        if (std::string("DMHNS").find(ch) != std::string::npos) units.insert(ch);
      }
    } else {
      // Without a literal mask the units are not known here, so the full set is asked for, and the
      // day words too.
      units.insert('*');
      if (kind.empty()) uses.anyKind = true;
      else if (kind != "AMOUNT") uses.dayKinds.insert(kind);
    }
    if (arg(4).kind == ItemKind::End || arg(4).kind == ItemKind::Empty) {
      rebased(2, "value");
      notANumber(2, "value");
    }
  } else if (name == "DURATION") {
    notANumber(0, "seconds");
    underBase(0, "seconds");
    const PhraseItem variant = arg(1);
    // U asks for hours, minutes and seconds together. It is a mark apart from the mask letters so
    // that CheckKeys can name DURATION when nothing else uses the variant.
    if (variant.kind == ItemKind::Word) uses.timeUnits[Upper(variant.value)].insert('U');
    else if (variant.kind == ItemKind::End || variant.kind == ItemKind::Empty) uses.timeUnits[""].insert('U');
    else uses.anyVariant = true;
  } else if (name == "INRANGE") {
    rebased(0, "value");
    rebased(1, "bound");
    rebased(2, "bound");
  } else if (name == "IFELSE") {
    if (item.args.find(",ELSE") == std::string::npos)
      Add(line, true, where + ": IFELSE has no \",ELSE\" (in capitals, after a comma): it speaks nothing");
  }
  (void)variable;
}

void Linter::CheckService(Context& c, Uses& uses) {
  const Section* service = SectionOf(c, "SERVICE");
  if (service == nullptr) {
    Add(fLanguagesLine, false, "no [Service] section for " + c.label + ": the account announcement says nothing");
    return;
  }
  MarkRead(c, "SERVICE");
  int32_t base = 0;
  fHolder.FindSection("Service", &base);
  const tParamList* list = SectionLines(fHolder, "Service");
  const std::string pattern = list ? Trimmed(list->Value("Key")) : std::string();
  std::string_view where = service->name;
  std::map<std::string, std::set<int>> indexes;  // key without its index -> indexes
  std::map<std::pair<std::string, int>, int> lineOf;
  for (const auto& e : service->entries) {
    if (text1251::SameText(e.key, "Key")) {
      Balance(e.value, e.line, "[" + U(where) + "] Key");
      for (const auto& item : comma::Split(e.value))
        if (item.size() > 1 && item[0] == '%' && !IsServiceVariable(item.substr(1)))
          Add(e.line, false, "[" + U(where) + "] Key: variable " + U(item) + " is never set: it is empty");
      continue;
    }
    if (text1251::SameText(e.key, "Base")) continue;
    const auto dot = e.key.rfind('.');
    // With a Key the last point separates its value from the index: "0.643.2" gives the head
    // "0.643" and the tail "2". Without a Key the whole key is the index and the head stays empty.
    const std::string head = pattern.empty() ? std::string() : dot == std::string::npos ? e.key : e.key.substr(0, dot);
    const std::string tail = pattern.empty() ? e.key : dot == std::string::npos ? std::string() : e.key.substr(dot + 1);
    int32_t index;
    if (!inttext::TryParseInt32(tail, index) || index < 0 || (!pattern.empty() && dot == std::string::npos)) {
      Add(e.line, false,
          "[" + U(where) + "] key " + Q(e.key) + " is never read: keys are " +
              (pattern.empty() ? "the index 0, 1, 2..." : "the values of Key, a point and the index 0, 1, 2..."));
      continue;
    }
    indexes[Upper(head)].insert(index);
    lineOf[{Upper(head), index}] = e.line;
    Phrase(e.value, e.line, "[" + U(where) + "] " + U(e.key), base, c, uses, true);
    // The longest of a few realistic accounts, as the announcement would expand it.
    int most = 0;
    std::string with;
    for (const char* summ : {"1234567.89", "-1234567.89", "0.00"})
      for (const char* curr : {"643", "840"}) {
        tParamList vars;
        vars.SetValue("ACCOUNT.KIND", head.empty() ? "0" : head);
        vars.SetValue("ACCOUNT.CURR", curr);
        vars.SetValue("ACCOUNT.SUMM", summ);
        vars.SetValue("ACCOUNT.LASTSERVTIME", "46377.500000");
        vars.SetValue("ACCOUNT.LASTSERVCURR", curr);
        vars.SetValue("ACCOUNT.LASTSERVPAY", "1234567.89");
        // The plug-in's own expansion does the work, so conditions, nested macros and word
        // sections enter the count as they would in a call.
        const int n = VoiceNumbers(fHolder.ExpandPhrase(base, e.value, vars));
        if (n > most) most = n, with = std::string("ACCOUNT.SUMM=") + summ + ", ACCOUNT.CURR=" + curr;
      }
    TooLong(most, e.line, "[" + U(where) + "] " + U(e.key), " (with " + with + ")");
  }
  for (const auto& [head, set] : indexes) {
    int expect = 0;
    for (int index : set) {
      // The set is sorted, so {0, 1, 3} meets index 3 while 2 is expected. Only this first gap is
      // reported; the indexes after it are out of reach for the same reason.
      if (index != expect) {
        Add(lineOf[{head, index}], false,
            "[" + U(where) + "] " + U(head.empty() ? "" : head + ".") + std::to_string(index) +
                " is never read: the announcement stops at the first missing index, " +
                U(head.empty() ? "" : head + ".") + std::to_string(expect));
        break;
      }
      ++expect;
    }
  }
}

// Named macros: each body is read as a phrase; cycles and the size of their
// expansion are measured on the bodies themselves.
void Linter::CheckMacros(Context& c, Uses& uses) {
  const Section* macros = SectionOf(c, "MACRO");
  if (macros == nullptr) return;
  int32_t base = 0;
  fHolder.FindSection("Service", &base);  // macros take the base of the phrase that calls them
  std::map<std::string, const Entry*> byName;
  // emplace keeps the first of two macros with the same name, which is the one that counts.
  for (const auto& e : macros->entries) byName.emplace(Upper(e.key), &e);
  std::map<std::string, std::vector<std::string>> calls;  // upper name -> named macros in its body
  for (const auto& [name, e] : byName) {
    if (e->value.empty()) continue;
    Phrase(e->value, e->line, "[" + U(macros->name) + "] " + U(e->key), base, c, uses, true);
    // Named macros can also stand in the arguments of a call, so the search goes down into them:
    // "@A,NUMBER(X,@B)" gives A and B. A name used twice is entered twice, because its text is
    // then written out twice and measure has to count both.
    std::function<void(std::string_view)> collect = [&](std::string_view text) {
      for (;;) {
        const PhraseItem item = phrase::NextPhraseItem(text);
        if (item.kind == ItemKind::End) return;
        if (item.kind == ItemKind::NamedMacro) calls[name].push_back(Upper(item.value));
        if (item.kind == ItemKind::Call) collect(item.args);
      }
    };
    collect(e->value);
  }
  // Cycles, by a walk that keeps its path.
  std::map<std::string, int> mark;  // 0 new, 1 on the path, 2 done
  std::set<std::string> inCycle;
  std::vector<std::string> path;
  // A depth-first walk: a macro met again with mark 1 lies on the current path and closes a cycle,
  // while one with mark 2 is finished and need not be entered again. For a macro without calls,
  // calls[n] adds an empty list, which leaves references to other entries of the map valid.
  std::function<void(const std::string&)> walk = [&](const std::string& n) {
    mark[n] = 1;
    path.push_back(n);
    for (const auto& m : calls[n]) {
      if (!byName.count(m)) continue;
      if (mark[m] == 1) {
        // The cycle runs from the place of m on the path to the path's end. With the path A, B, C
        // and a call of B from C, the chain is "@B -> @C -> @B", and A stays out of inCycle.
        auto from = std::find(path.begin(), path.end(), m);
        std::string chain;
        for (auto it = from; it != path.end(); ++it) {
          chain += "@" + U(byName[*it]->key) + " -> ";
          inCycle.insert(*it);
        }
        chain += "@" + U(byName[m]->key);
        Add(byName[m]->line, true,
            "[" + U(macros->name) + "] named macros call each other in a cycle: " + chain +
                "; the expansion gives up after " + std::to_string(tAutoVoiceHolder::kMaxNesting) +
                " levels and speaks nothing");
      } else if (mark[m] == 0) {
        walk(m);
      }
    }
    path.pop_back();
    mark[n] = 2;
  };
  for (const auto& [name, e] : byName)
    if (mark[name] == 0) walk(name);
  // Size and depth of each expansion, named macros replaced by theirs.
  std::map<std::string, std::pair<uint64_t, int>> measured;
  std::function<std::pair<uint64_t, int>(const std::string&)> measure =
      [&](const std::string& n) -> std::pair<uint64_t, int> {
    // Results are remembered, so a macro called from many places is worked out once.
    if (auto it = measured.find(n); it != measured.end()) return it->second;
    uint64_t size = byName[n]->value.size();
    int depth = 0;
    for (const auto& m : calls[n]) {
      // The walk has put at least one macro of every cycle into inCycle, and passing over those is
      // what makes this recursion end. A name without a macro keeps the size of its written call.
      if (!byName.count(m) || inCycle.count(m)) continue;
      const auto [s, d] = measure(m);
      // Takes out the call, the name plus its "@", and puts in the expansion: "@A,5" with an A of
      // 5 bytes gives 4 - 2 + 5 = 7. The inner minimum keeps the unsigned difference from dropping
      // below zero, and the cap of 2 to the power of 40 keeps macros that double each other from
      // overflowing the sum.
      size = std::min<uint64_t>(size - std::min<uint64_t>(size, m.size() + 1) + s, UINT64_C(1) << 40);
      // A macro without calls has depth 0, one that calls it has 1, and the deepest branch counts.
      depth = std::max(depth, d + 1);
    }
    return measured[n] = {size, depth};
  };
  for (const auto& [name, e] : byName) {
    if (inCycle.count(name)) continue;
    const auto [size, depth] = measure(name);
    if (size > kExpansionBound)
      Add(e->line, true,
          "[" + U(macros->name) + "] @" + U(e->key) + " grows to " + std::to_string(size) +
              " bytes (its named macros written out), beyond the expansion bound of " +
              std::to_string(kExpansionBound));
    if (depth > tAutoVoiceHolder::kMaxNesting)
      Add(e->line, true,
          "[" + U(macros->name) + "] @" + U(e->key) + " nests named macros " + std::to_string(depth) +
              " levels deep; beyond " + std::to_string(tAutoVoiceHolder::kMaxNesting) + " it speaks nothing");
  }
}

// The keys that the macros in use read.
void Linter::CheckKeys(Context& c, const Uses& uses) {
  // Takes the section name in two forms, upper case for the model and title for the holder. The
  // section is marked first, so one that lacks keys is not reported as unread on top of that.
  auto need = [&](const std::string& upper, const std::string& title, const std::vector<std::string>& keys,
                  const std::string& why) {
    MarkRead(c, upper);
    const tParamList* list = SectionLines(fHolder, title);
    if (list == nullptr) {
      Add(fLanguagesLine, true,
          "no [" + title + "] section for " + c.label + ", which " + why + " reads: it speaks nothing");
      return;
    }
    // Missing keys are gathered into one message per section. A key whose value is blank counts as
    // missing.
    std::string missing;
    for (const auto& k : keys)
      if (Trimmed(list->Value(k)).empty()) missing += (missing.empty() ? "" : ", ") + k;
    if (!missing.empty())
      Add(LineOf(c, upper), true, SectionLabel(c, upper) + " lacks keys that " + why + " reads: " + U(missing));
  };
  auto numbers = [&](const std::string& kind, bool dayOnly) {
    const std::string title = "Numbers(" + (kind == "AMOUNT" ? std::string("Amount") : kind) + ")";
    const std::string upper = Upper(title);
    std::vector<std::string> keys;
    // The numbers up to 19 have keys of their own. A day starts at 1, and with 20 and 30 added
    // below the keys reach as far as 31, spoken as 30 and 1.
    for (int i = dayOnly ? 1 : 0; i < 20; ++i) keys.push_back(std::to_string(i));
    const tParamList* list = SectionLines(fHolder, title);
    // A filled d.s or h.s changes which keys are needed: with d.s the words for 20 to 90 are not
    // asked for, but d.1, d.4 and d.* are.
    const bool tensCounted = list && !Trimmed(list->Value("d.s")).empty();
    const bool hundredsCounted = list && !Trimmed(list->Value("h.s")).empty();
    if (dayOnly) {
      keys.push_back("20");
      keys.push_back("30");
    } else {
      if (!tensCounted)
        for (int t = 20; t <= 90; t += 10) keys.push_back(std::to_string(t));
      if (!hundredsCounted)
        for (int h = 100; h <= 900; h += 100) keys.push_back(std::to_string(h));
      for (const char* unit : {"d", "h", "t", "m"})
        if (list && !Trimmed(list->Value(std::string(unit) + ".s")).empty())
          for (const char* cls : {"1", "4", "*"}) keys.push_back(std::string(unit) + "." + cls);
      if (kind == "AMOUNT" && list) {
        if (Trimmed(list->Value("t.s")).empty())
          Add(LineOf(c, upper), false,
              SectionLabel(c, upper) + " has no t.s: numbers of a thousand and more lose their thousands");
        if (Trimmed(list->Value("m.s")).empty())
          Add(LineOf(c, upper), false,
              SectionLabel(c, upper) + " has no m.s: numbers of a million and more lose their millions");
      }
    }
    need(upper, title, keys, dayOnly ? "the day of DATE" : kind == "AMOUNT" ? "NUMBER" : "NUMBER of kind " + kind);
  };
  if (uses.numbers) numbers("AMOUNT", false);
  for (const auto& k : uses.kinds) numbers(k, false);
  // A kind that NUMBER or CURRENCY uses as well has been checked in full above and is not reported
  // a second time.
  for (const auto& k : uses.dayKinds)
    if (!uses.kinds.count(k)) numbers(k, true);
  // Which kind a variable will name cannot be told here, so the Numbers sections of this language
  // count as read, without a check of their keys on this account.
  if (uses.anyKind)
    for (const auto& [upper, index] : c.visible)
      if (upper.rfind("NUMBERS(", 0) == 0) MarkRead(c, upper);
  if (uses.currency) {
    const tParamList* list = SectionLines(fHolder, "Currency");
    // Starts with the codes written in phrases; the keys of the section add theirs, so "643.mod.1"
    // gives 643. The position is found in the upper-case text but used on the key as written,
    // which needs both to have the same length.
    std::set<std::string> codes = uses.currencies;
    if (list)
      for (const auto& line : list->Lines()) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const auto mod = Upper(key).find(".MOD."), div = Upper(key).find(".DIV.");
        if (mod != std::string::npos) codes.insert(key.substr(0, mod));
        if (div != std::string::npos) codes.insert(key.substr(0, div));
      }
    std::vector<std::string> keys;
    if (uses.currencyAmount) keys.push_back("empty");
    // One key of a currency is enough to ask for its full set of six: .mod. and .div., each with
    // 1, 4 and *.
    for (const auto& cur : codes)
      for (const char* part : {".mod.", ".div."})
        for (const char* cls : {"1", "4", "*"}) keys.push_back(cur + part + cls);
    if (list && codes.empty())
      Add(LineOf(c, "CURRENCY"), true,
          SectionLabel(c, "CURRENCY") + " names no currency (keys such as 643.mod.1): CURRENCY speaks nothing");
    need("CURRENCY", "Currency", keys, "CURRENCY");
  }
  // Turns the letters that Call collected into keys: H, N, S and M come from a DATE mask, U from
  // DURATION, and * from a mask that is not known. D adds no key here, as the day is read from a
  // Numbers section.
  for (const auto& [variant, units] : uses.timeUnits) {
    const std::string title = variant.empty() ? "TimeUnits" : "TimeUnits(" + variant + ")";
    std::vector<std::string> keys;
    const bool all = units.count('*') > 0;
    auto unit = [&](const char* u) {
      for (const char* cls : {"1", "4", "*"}) keys.push_back(std::string(u) + "." + cls);
    };
    if (all || units.count('H') || units.count('U')) unit("Hour");
    if (all || units.count('N') || units.count('U')) unit("Minute");
    if (all || units.count('S') || units.count('U')) unit("Second");
    if (all || units.count('M'))
      for (int m = 1; m <= 12; ++m) keys.push_back("Month." + std::to_string(m));
    need(Upper(title), title, keys, units.count('U') && units.size() == 1 ? "DURATION" : "DATE");
  }
  // As with the kinds, a variant taken from a variable can be any of these sections, so they count
  // as read.
  if (uses.anyVariant)
    for (const auto& [upper, index] : c.visible)
      if (upper.rfind("TIMEUNITS", 0) == 0) MarkRead(c, upper);
}

// Gives one reason for each section that no context has marked. A reason stored earlier goes first
// because it is more precise; then come an unknown suffix, a missing suffix, a known section that
// no phrase needs, and last a name that the scenario does not read.
void Linter::CheckUnread() {
  std::set<std::string> names, numbers;
  for (const auto& [n, name] : fLanguages) {
    names.insert(Upper(Trimmed(name)));
    numbers.insert(std::to_string(n));
  }
  for (const auto& s : fSections) {
    if (s.read) continue;
    if (!s.unreadWhy.empty()) {
      Add(s.line, false, s.unreadWhy);
      continue;
    }
    const std::string upper = Upper(s.name);
    const auto dot = upper.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
    const std::string base = dot == std::string::npos ? upper : upper.substr(0, dot);
    std::string why;
    if (dot != std::string::npos && !names.count(suffix) && !numbers.count(suffix))
      why = Q(s.name.substr(dot + 1)) + " is no language number or name of [Languages]";
    else if (dot == std::string::npos)
      why = "it has no language suffix, and before a language is chosen only [Events] is read";
    else if (base == "SERVICE" || base == "MACRO" || base == "CURRENCY" || base.rfind("NUMBERS(", 0) == 0 ||
             base.rfind("TIMEUNITS", 0) == 0)
      why = "no phrase of that language uses it";
    else why = "the scenario reads only Languages, Events, Service, Macro, Currency, Numbers(...) and TimeUnits";
    Add(s.line, false, "nothing reads " + Q("[" + s.name + "]") + ": " + why);
  }
}

// Voice numbers the phrases and word sections can send, against the catalogue.
void Linter::CheckCatalog() {
  // The phrases entered their numbers in fProduced while they were checked; this loop adds those
  // of the word sections that were marked as read. The context without a language is passed over,
  // as it uses no word sections.
  for (const auto& c : fContexts) {
    if (c.language == -1) continue;
    for (const auto& [upper, index] : c.visible) {
      if (!fSections[index].read) continue;
      if (upper != "CURRENCY" && upper.rfind("NUMBERS(", 0) != 0 && upper.rfind("TIMEUNITS", 0) != 0) continue;
      int32_t base = 0;
      for (const auto& e : fSections[index].entries)
        if (text1251::SameText(e.key, "Base")) base = inttext::ToInt32Def(e.value, 0);
      for (const auto& e : fSections[index].entries) {
        const std::string key = Upper(e.key);
        if (key == "BASE" || (key.size() > 2 && key.compare(key.size() - 2, 2, ".S") == 0)) continue;
        std::string_view rest = e.value;
        for (;;) {
          const PhraseItem item = phrase::NextPhraseItem(rest);
          if (item.kind == ItemKind::End) break;
          int32_t v;
          if (item.kind == ItemKind::Integer && inttext::TryParseInt32(item.value, v))
            fProduced.push_back({static_cast<uint32_t>(v) + static_cast<uint32_t>(base), e.line, item.value, base});
        }
      }
    }
  }
  std::set<std::pair<int, uint32_t>> seen;
  for (const auto& p : fProduced) {
    // Base 70000 and a written 5 make 70005, which arrives as 4469, so that is the number looked
    // up and shown.
    const uint32_t sent = p.number & 0xFFFF;  // the host receives 16-bit numbers
    // A number that occurs twice in a line, or was collected from it twice, gives one message.
    if (!seen.insert({p.line, sent}).second) continue;
    if (fCatalog->count(std::to_string(sent))) continue;
    Add(p.line, true,
        "voice message " + std::to_string(sent) + " (written " + U(p.written) +
            (p.base ? ", Base " + std::to_string(p.base) : std::string()) + ") has no words in the catalogue");
  }
}

}  // namespace

// Each call works with a Linter of its own, so runs do not affect one another. A null catalogue
// leaves out the search for numbers without words.
std::vector<Diagnostic> LintVoiceFile(const std::string& path, const Catalog* catalog) {
  return Linter(path, catalog).Run();
}

}  // namespace vcs
