// The scenario's identity, settings, start and registration.
#include "scenario/scnDefaultScenario.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "core/scnRecord.h"
#include "core/scnTrim.h"
#include "scenario/scnMilliseconds.h"
#include "scenario/scnSettingNames.h"
#include "scenario/scnWaits.h"
#include "session/scnScenarioRegistry.h"

namespace {

using S = tAutoDefaultScenario;

// How GetHostParameter answers a setting from its line of the parameter text.
enum class Rule {
  Timeout,        // seconds; a value <= 0 or no integer: 30000 ms; otherwise in ms
  IntOrMinusOne,  // an integer; no integer: -1
  IntOrZero,      // an integer; no integer: 0
  Flag,           // one byte: the integer's low 8 bits; no integer: 0
  Text,           // the text unchanged, without terminator
  DbIndex,        // as IntOrMinusOne
  HostOnly,       // no line: the host answers it
};

// Where Start puts a setting's value: an integer field, a flag field, or nowhere.
struct Field {
  int32_t tScenarioSettings::*integer = nullptr;
  bool tScenarioSettings::*flag = nullptr;
};
constexpr Field IntField(int32_t tScenarioSettings::*f) { return {f, nullptr}; }
constexpr Field FlagField(bool tScenarioSettings::*f) { return {nullptr, f}; }
constexpr Field NoField() { return {}; }

// One row per setting. GetHostParameter answers from the rows with a key,
// GetScenarioDefaults writes the rows with a defaults line in that line's
// order, and Start reads the rows with a field, in the order of the rows.
struct SettingRow {
  tHostParameter number;
  // A row with a defaults line needs a key as well, because GetScenarioDefaults hands the key and
  // the default value together to SetValue.
  const char* key;  // its line in the parameter text; nullptr: none
  Rule rule;
  bool blankAsksHost;    // a missing or blank line goes on to the host
  int32_t defaultsLine;  // its line in the defaults text, from 1; 0: not there
  const char* defaultValue;
  // Given in the unit that GetHostParameter returns, not in that of the text: the time-out rows
  // carry "30" (seconds) as their default value but 30000 (ms) here.
  int32_t fallback;  // Start's value when the host does not answer either
  Field field;
  const char* meaning;
};
// clang-format off
constexpr SettingRow kSettings[] = {
  {hpAonIndex, SettingKey(hpAonIndex), Rule::IntOrMinusOne, SettingAsksHost(hpAonIndex), 0, nullptr, -1, IntField(&tScenarioSettings::aonIndex), "the AON index of MakeCall"},
  {hpAutoServ0, SettingKey(hpAutoServ0), Rule::IntOrZero, SettingAsksHost(hpAutoServ0), 3, "0", 0, IntField(&tScenarioSettings::autoServ0), "not 0: the account announcement follows the PIN, and 0 is a digit of a number"},
  {hpCallCategory, SettingKey(hpCallCategory), Rule::IntOrMinusOne, SettingAsksHost(hpCallCategory), 0, nullptr, -1, IntField(&tScenarioSettings::callCategory), "the call category of MakeCall"},
  {hpLanguage, SettingKey(hpLanguage), Rule::IntOrMinusOne, SettingAsksHost(hpLanguage), 2, "-1", -1, IntField(&tScenarioSettings::language), "the preset language; -1: the caller chooses"},
  {hpDefaultTO, SettingKey(hpDefaultTO), Rule::Timeout, SettingAsksHost(hpDefaultTO), 7, "30", 30000, IntField(&tScenarioSettings::defaultTO), "the wait for a key in the menus (s)"},
  {hpFirstPinTO, SettingKey(hpFirstPinTO), Rule::Timeout, SettingAsksHost(hpFirstPinTO), 8, "30", 30000, IntField(&tScenarioSettings::firstPinTO), "the wait for the first PIN key (s)"},
  {hpNumberTO, SettingKey(hpNumberTO), Rule::Timeout, SettingAsksHost(hpNumberTO), 10, "30", 30000, IntField(&tScenarioSettings::numberTO), "the wait for each key of a number (s)"},
  {hpEnterPinTO, SettingKey(hpEnterPinTO), Rule::Timeout, SettingAsksHost(hpEnterPinTO), 9, "30", 30000, IntField(&tScenarioSettings::enterPinTO), "the wait for each further PIN key (s)"},
  {hpFixPeriod, SettingKey(hpFixPeriod), Rule::HostOnly, SettingAsksHost(hpFixPeriod), 0, nullptr, 60, IntField(&tScenarioSettings::fixPeriod), "the period of the bills of a talk until the tariff gives its own (s)"},
  {hpWarnTime, SettingKey(hpWarnTime), Rule::HostOnly, SettingAsksHost(hpWarnTime), 0, nullptr, 30, IntField(&tScenarioSettings::warnTime), "the talk time left when the warning plays (s)"},
  {hpAnswerTO, SettingKey(hpAnswerTO), Rule::HostOnly, SettingAsksHost(hpAnswerTO), 0, nullptr, 60, IntField(&tScenarioSettings::answerTO), "the wait for the called party's answer (s)"},
  {hpAnswerTO810, SettingKey(hpAnswerTO810), Rule::HostOnly, SettingAsksHost(hpAnswerTO810), 0, nullptr, 60, IntField(&tScenarioSettings::answerTO810), "the same for numbers that begin with 810 (s)"},
  {hpRepeatCount, SettingKey(hpRepeatCount), Rule::IntOrZero, SettingAsksHost(hpRepeatCount), 4, "2", 0, IntField(&tScenarioSettings::repeatCount), "how often a prompt is repeated after its time-out"},
  {hpMaratory, SettingKey(hpMaratory), Rule::IntOrZero, SettingAsksHost(hpMaratory), 6, "0", 0, IntField(&tScenarioSettings::maratory), "the pause (> 0) or the longest wait for the caller number (< 0) before the service (ms)"},
  {hpMaxPinErrors, SettingKey(hpMaxPinErrors), Rule::IntOrZero, SettingAsksHost(hpMaxPinErrors), 5, "3", 0, IntField(&tScenarioSettings::maxPinErrors), "the wrong PINs allowed before the call closes or is redirected"},
  {hpExtRedirOnWrongPin, SettingKey(hpExtRedirOnWrongPin), Rule::Flag, SettingAsksHost(hpExtRedirOnWrongPin), 11, "0", 0, FlagField(&tScenarioSettings::redirOnWrongPin), "redirect after too many wrong PINs"},
  {hpExtRedirOnPinTO, SettingKey(hpExtRedirOnPinTO), Rule::Flag, SettingAsksHost(hpExtRedirOnPinTO), 12, "0", 0, FlagField(&tScenarioSettings::redirOnPinTO), "redirect after too many PIN time-outs"},
  {hpExtRedirectionTO, SettingKey(hpExtRedirectionTO), Rule::IntOrZero, SettingAsksHost(hpExtRedirectionTO), 13, "60", 60, IntField(&tScenarioSettings::redirectionTO), "the wait for another scenario to take a redirected call (s)"},
  {hpDbIndex, SettingKey(hpDbIndex), Rule::DbIndex, SettingAsksHost(hpDbIndex), 1, "0", 0, NoField(), "the tariff database; read by the session's base"},
  {hpAon, SettingKey(hpAon), Rule::Text, SettingAsksHost(hpAon), 0, nullptr, 0, NoField(), "the caller number, as the host reported it"},
};
// clang-format on

constexpr int32_t kDefaultsLines = 13;

// Every number once; every line of the defaults text once, with its value.
constexpr bool SettingsAreOneRowEach() {
  // Evaluated by the static_assert below, so a row that breaks one of these rules stops the build
  // instead of giving wrong answers at run time.
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    for (std::size_t j = i + 1; j < std::size(kSettings); ++j)
      if (kSettings[i].number == kSettings[j].number) return false;
    // A row has no key exactly when its rule is HostOnly. GetHostParameter relies on this: it
    // leaves for the host on a null key before it reads the text.
    if ((kSettings[i].key == nullptr) != (kSettings[i].rule == Rule::HostOnly)) return false;
    if ((kSettings[i].defaultsLine > 0) != (kSettings[i].defaultValue != nullptr)) return false;
  }
  for (int32_t line = 1; line <= kDefaultsLines; ++line) {
    int found = 0;
    for (const SettingRow& row : kSettings) found += row.defaultsLine == line ? 1 : 0;
    if (found != 1) return false;
  }
  return true;
}
static_assert(SettingsAreOneRowEach(), "one row per setting, one defaults line each");

// A decimal 32-bit integer; leading blanks are accepted, nothing else.
bool DecimalInt(std::string_view s, int32_t& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::size_t i = 0;
  bool neg = false;
  // The sign is consumed here, so a lone "-" has nothing left and fails the next test, as an empty
  // or all-blank text does.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    constexpr int64_t kDecimal = 10;
    v = v * kDecimal + (s[i] - '0');
    // The bound is 2147483648, one more than the largest positive value, so that the digits of
    // "-2147483648" still pass. Testing after each digit keeps v far inside 64 bits however long
    // the text is.
    if (v > -int64_t(std::numeric_limits<int32_t>::min())) return false;
  }
  if (neg) v = -v;
  // The sign is known only now: "2147483648" got through the loop and is refused here, while
  // "-2147483648" is accepted.
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
  // Written on success only; a refused text leaves the caller's value as it was.
  out = static_cast<int32_t>(v);
  return true;
}

std::string HexError(int32_t e) {
  // The sample text sizes the buffer for the longest result, eight hex digits and the terminator.
  char b[sizeof "Error=0xFFFFFFFF"];
  // The cast prints a negative code as its 32-bit pattern: -1 gives Error=0xFFFFFFFF, and 5 gives
  // Error=0x5 without padding.
  std::snprintf(b, sizeof b, "Error=0x%X", static_cast<unsigned>(e));
  return b;
}

// The value a session uses instead of a setting's text, when it does not
// use the text as written; nothing when it does.
std::optional<int32_t> ValueUsedInstead(const SettingRow& row, std::string_view text, const tScenarioSettings& settings,
                                        int32_t dbIndex) {
  int32_t v = 0;
  const bool isInt = DecimalInt(text, v);
  const int32_t field = row.field.integer != nullptr ? settings.*row.field.integer : 0;
  switch (row.rule) {
    case Rule::Timeout:
      // 0 or less is 30 s; more than the host timer holds is its largest.
      if (isInt && v > 0 && SecondsToMs(v) / kMsPerSecond == v) return std::nullopt;
      return field / static_cast<int32_t>(kMsPerSecond);
    case Rule::IntOrMinusOne:
    case Rule::IntOrZero:
      // A redirect that waits 0 s or less waits the setting's default, one
      // longer than the host timer holds its largest.
      if (row.number == hpExtRedirectionTO) {
        const int32_t seconds = settings.RedirectionSeconds();
        if (isInt && v == seconds && SecondsToMs(v) / kMsPerSecond == v) return std::nullopt;
        return SecondsToMs(seconds) / static_cast<int32_t>(kMsPerSecond);
      }
      return isInt ? std::nullopt : std::optional<int32_t>(field);
    case Rule::DbIndex: return isInt ? std::nullopt : std::optional<int32_t>(dbIndex);
    case Rule::Flag:
      // Only the low 8 bits count: 256 is off.
      if (isInt && (v == 0) == (static_cast<uint8_t>(v) == 0)) return std::nullopt;
      return static_cast<uint8_t>(isInt ? v : 0);
    case Rule::HostOnly: return field;  // the line is never read
    case Rule::Text: break;
  }
  return std::nullopt;
}

// The initialiser runs during static initialisation, so the class is registered without a call
// from elsewhere; the variable exists to hold that call.
const bool gRegistered = AddScenarioClass(tScenarioClassOf<tAutoDefaultScenario>::Instance());

}  // namespace

tAutoDefaultScenario::tAutoDefaultScenario(int32_t sessionNumber, const std::string& params, tAutoHostCallback callback)
    : tAutoScenarioSession(sessionNumber, params, callback) {
  // SetNumber is virtual, but during construction the call reaches this class's version, even if a
  // derived class overrides it.
  SetNumber(std::string());
}

tAutoDefaultScenario::~tAutoDefaultScenario() = default;

std::string tAutoDefaultScenario::GetScenarioDefaults() {
  tParamList text(tAutoScenarioSession::GetScenarioDefaults());
  for (int32_t line = 1; line <= kDefaultsLines; ++line)
    for (const SettingRow& row : kSettings)
      if (row.defaultsLine == line) text.SetValue(row.key, row.defaultValue);
  return text.Text();
}

// The parameter text is consulted first and the base is the way on to the host. An unknown number,
// a row without a key, and a blank line whose row asks the host all leave the loop and end in the
// base call.
int32_t tAutoDefaultScenario::GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut) {
  for (const SettingRow& row : kSettings) {
    if (row.number != parameter) continue;
    if (row.key == nullptr) break;
    const std::string_view value = fParams.ValueView(row.key);
    const bool blank = TrimView(value).empty();
    // A blank line that does not go to the host continues with isInt false and so gets its rule's
    // substitute, such as 30000 for Timeout or -1 for IntOrMinusOne.
    if (blank && row.blankAsksHost) break;
    int32_t v = 0;
    // The untrimmed value is parsed, so a blank after the digits makes it no integer: "5 " as a
    // time-out gives 30000 ms, not five seconds.
    const bool isInt = !blank && DecimalInt(value, v);
    switch (row.rule) {
      case Rule::Timeout: {
        const int32_t out = isInt && v > 0 ? SecondsToMs(v) : 30000;
        return CopyToBuffer(dest, &size, &out, errOut, 4);
      }
      case Rule::DbIndex:
      case Rule::IntOrMinusOne: {
        const int32_t out = isInt ? v : -1;
        return CopyToBuffer(dest, &size, &out, errOut, 4);
      }
      case Rule::IntOrZero: {
        const int32_t out = isInt ? v : 0;
        return CopyToBuffer(dest, &size, &out, errOut, 4);
      }
      case Rule::Flag: {
        // Only the low byte survives: 1 stays 1, -1 becomes 255, and 256 becomes 0, which Start
        // reads as false.
        const uint8_t out = static_cast<uint8_t>(isInt ? v : 0);
        return CopyToBuffer(dest, &size, &out, errOut, 1);
      }
      // This break leaves only the switch; the loop then finds no second row with the number and
      // control reaches the base call.
      case Rule::HostOnly: break;
      case Rule::Text: return CopyToBuffer(dest, &size, value.data(), errOut, static_cast<int32_t>(value.size()));
    }
  }
  return tAutoScenarioSession::GetHostParameter(parameter, dest, size, errOut);
}

// Start uses this name both to load the voices and to log a failed load; without a VCSFileName
// value it is the scenario's own name.
std::string tAutoDefaultScenario::VoiceFileName() const {
  const std::string name = fParams.Value("VCSFileName");
  return name.empty() ? GetScenarioName() : name;
}

std::string tAutoDefaultScenario::GetAon() {
  // The host does not say how much it wrote: the text ends at its terminator.
  constexpr std::size_t kAonRoom = 64;
  // Zero-filled because the Text rule copies no terminator: after "12345" the next byte is already
  // 0, and the length comes out as 5.
  char buffer[kAonRoom] = {};
  int32_t size = sizeof buffer;
  if (GetHostParameter(hpAon, buffer, size, nullptr) != arOk) return {};
  // The returned size is believed only from 1 to 63; otherwise the whole buffer is searched.
  // Either way strnlen stays within the 64 bytes, even when no terminator is found.
  const std::size_t room =
      size > 0 && size < static_cast<int32_t>(sizeof buffer) ? static_cast<std::size_t>(size) : sizeof buffer;
  return std::string(buffer, strnlen(buffer, room));
}

// Asks anew at each call, whereas fMaratory keeps the value that Start read.
int32_t tAutoDefaultScenario::GetMaratory() { return Setting(hpMaratory, 0); }

// The width must be 4 or 1, matching what the row's rule copies: 1 for Flag rows, 4 for the
// integer ones. A larger width would promise more room than the four-byte buffer has.
int32_t tAutoDefaultScenario::Setting(tHostParameter parameter, int32_t fallback, int32_t width) {
  uint8_t value[4] = {0, 0, 0, 0};
  int32_t size = width;
  // The fallback covers a failed request only. An unreadable line still succeeds with its rule's
  // substitute, so "abc" for hpExtRedirectionTO gives 0, not the fallback 60.
  if (GetHostParameter(parameter, value, size, nullptr) != arOk) return fallback;
  if (width == 1) return value[0];
  int32_t v;
  std::memcpy(&v, value, 4);
  return v;
}

int32_t tAutoDefaultScenario::Start(int32_t* errOut) {
  int32_t error = aeNone;
  fVoices.OnBoundReached(
      [this](const std::string& phrase) { LogEvent(ltVoiceSubsystem, phrase, ltFail, ltExpansionBound); });
  int32_t result = fVoices.LoadVoiceFile("", VoiceFileName(), &error);
  if (result != arOk) {
    LogEvent(ltVoiceSubsystem, VoiceFileName(), ltFail, HexError(error));
  } else {
    result = SetTimer(fTickTimer, waits::kTick, true, &error);
    if (result != arOk) LogEvent(ltTimersSubsystem, {}, ltFail, HexError(error));
  }
  SetError(errOut, error);
  if (result == arOk) {
    for (const SettingRow& row : kSettings) {
      if (row.field.integer != nullptr) fSettings.*row.field.integer = Setting(row.number, row.fallback);
      else if (row.field.flag != nullptr) fSettings.*row.field.flag = Setting(row.number, row.fallback, 1) != 0;
    }
  }
  if (result == arOk) LogSettingsNotRead();
  GotoState(ssCall, fSettings.defaultTO);
  return result;
}

void tAutoDefaultScenario::LogSettingsNotRead() {
  for (const SettingRow& row : kSettings) {
    if (row.rule == Rule::Text) continue;  // any text reads as itself
    const char* key = row.key != nullptr ? row.key : SettingName(row.number);
    if (key == nullptr) continue;
    const std::string_view text = fParams.ValueView(key);
    if (TrimView(text).empty()) continue;  // absent, or blank: asked of the host
    const std::optional<int32_t> used = ValueUsedInstead(row, text, fSettings, fDbIndex);
    if (!used) continue;
    std::string detail;
    detail.append(key).append("=\"").append(text).append("\"");
    LogEvent(ltSetting, detail, ltNotRead, "Used=" + std::to_string(*used),
             row.rule == Rule::HostOnly ? tLogPart(LogFormat(ltHostParameter, static_cast<int32_t>(row.number)))
                                        : tLogPart());
  }
}
