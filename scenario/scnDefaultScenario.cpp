// The scenario's identity, settings, start and registration.
#include "scenario/scnDefaultScenario.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "core/scnRecord.h"
#include "core/scnTrim.h"
#include "engine/scnRegistration.h"
#include "engine/scnSessionsList.h"
#include "scenario/scnMilliseconds.h"

namespace {

// The settings a session answers itself, by host parameter number.
enum class Rule { Timeout, IntOrMinusOne, IntOrZero, Flag, Text, DbIndex };
struct SettingRow {
  int32_t number;
  const char* key;
  Rule rule;
  bool blankAsksHost;  // a missing or blank line goes on to the host
};
constexpr SettingRow kSettings[] = {
    {1, "DefaultTO", Rule::Timeout, true},        {2, "FirstPINTO", Rule::Timeout, true},
    {3, "NumberTO", Rule::Timeout, true},         {4, "EnterPINTO", Rule::Timeout, true},
    {7, "DBIndex", Rule::DbIndex, false},         {8, "AON", Rule::Text, true},
    {9, "Language", Rule::IntOrMinusOne, false},  {15, "AONIndex", Rule::IntOrMinusOne, false},
    {16, "CallCategory", Rule::IntOrMinusOne, false}, {17, "RepeatCount", Rule::IntOrZero, true},
    {18, "AutoServ0", Rule::IntOrZero, true},     {23, "Maratory", Rule::IntOrZero, true},
    {24, "MaxPINErrors", Rule::IntOrZero, true},  {32, "ExtRedirOnWrongPIN", Rule::Flag, true},
    {33, "ExtRedirOnPinTO", Rule::Flag, true},    {34, "ExtRedirectionTO", Rule::IntOrZero, true},
};

// A decimal 32-bit integer; leading blanks are accepted, nothing else.
bool DecimalInt(std::string_view s, int32_t& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 0x80000000LL) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

std::string HexError(int32_t e) {
  char b[24];
  std::snprintf(b, sizeof b, "Error=0x%X", static_cast<unsigned>(e));
  return b;
}

void RegisterDefaultScenario() {
  if (tAutoSessionsList* list = CurrentSessionsList())
    list->RegisterScenarioClass(&tScenarioClassOf<tAutoDefaultScenario>::Instance());
}
const bool gRegistered = AddInitializationProc(&RegisterDefaultScenario);

}  // namespace

tAutoDefaultScenario::tAutoDefaultScenario(tAutoSessionsList* owner, int32_t sessionNumber,
                                           const std::string& params, tAutoHostCallback callback)
    : tAutoScenarioSession(owner, sessionNumber, params, callback) {
  SetNumber(std::string());
}

tAutoDefaultScenario::~tAutoDefaultScenario() = default;

std::string tAutoDefaultScenario::GetScenarioDefaults() {
  tParamList text(tAutoScenarioSession::GetScenarioDefaults());
  static const char* const kDefaults[][2] = {
      {"DBIndex", "0"},       {"Language", "-1"},   {"AutoServ0", "0"},          {"RepeatCount", "2"},
      {"MaxPINErrors", "3"},  {"Maratory", "0"},    {"DefaultTO", "30"},         {"FirstPINTO", "30"},
      {"EnterPINTO", "30"},   {"NumberTO", "30"},   {"ExtRedirOnWrongPIN", "0"}, {"ExtRedirOnPinTO", "0"},
      {"ExtRedirectionTO", "60"}};
  for (const auto& kv : kDefaults) text.SetValue(kv[0], kv[1]);
  return text.Text();
}

int32_t tAutoDefaultScenario::GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut) {
  for (const SettingRow& row : kSettings) {
    if (row.number != parameter) continue;
    const std::string value = fParams.Value(row.key);
    const bool blank = TrimView(value).empty();
    if (blank && row.blankAsksHost) break;
    int32_t v = 0;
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
        const uint8_t out = static_cast<uint8_t>(isInt ? v : 0);
        return CopyToBuffer(dest, &size, &out, errOut, 1);
      }
      case Rule::Text:
        return CopyToBuffer(dest, &size, value.data(), errOut, static_cast<int32_t>(value.size()));
    }
  }
  return tAutoScenarioSession::GetHostParameter(parameter, dest, size, errOut);
}

std::string tAutoDefaultScenario::VoiceFileName() const {
  const std::string name = fParams.Value("VCSFileName");
  return name.empty() ? GetScenarioName() : name;
}

std::string tAutoDefaultScenario::GetAon() {
  // The host does not say how much it wrote: the text ends at its terminator.
  char buffer[64] = {};
  int32_t size = sizeof buffer;
  if (GetHostParameter(8, buffer, size, nullptr) != arOk) return {};
  const std::size_t room = size > 0 && size < static_cast<int32_t>(sizeof buffer) ? static_cast<std::size_t>(size)
                                                                                 : sizeof buffer;
  return std::string(buffer, strnlen(buffer, room));
}

int32_t tAutoDefaultScenario::GetMaratory() { return Setting(23, 0); }

int32_t tAutoDefaultScenario::Setting(int32_t parameter, int32_t fallback, int32_t width) {
  uint8_t value[4] = {0, 0, 0, 0};
  int32_t size = width;
  if (GetHostParameter(parameter, value, size, nullptr) != arOk) return fallback;
  if (width == 1) return value[0];
  int32_t v;
  std::memcpy(&v, value, 4);
  return v;
}

int32_t tAutoDefaultScenario::Start(int32_t* errOut) {
  int32_t error = aeNone;
  fVoices.OnBoundReached([this](const std::string& phrase) {
    LogEvent("Voice subsystem", phrase, "FAIL", phrase::kExpansionBoundText);
  });
  int32_t result = fVoices.LoadVoiceFile("", VoiceFileName(), &error);
  if (result != arOk) {
    LogEvent("Voice subsystem", VoiceFileName(), "FAIL", HexError(error));
  } else {
    result = SetTimer(fTickTimer, 1000, true, &error);
    if (result != arOk) LogEvent("Timers subsystem", "", "FAIL", HexError(error));
  }
  SetError(errOut, error);
  if (result == arOk) {
    fAonIndex = Setting(15, -1);
    fAutoServ0 = Setting(18, 0);
    fCallCategory = Setting(16, -1);
    fLanguage = Setting(9, -1);
    fDefaultTO = Setting(1, 30000);
    fFirstPinTO = Setting(2, 30000);
    fNumberTO = Setting(3, 30000);
    fEnterPinTO = Setting(4, 30000);
    fFixPeriod = Setting(11, 60);
    fWarnTime = Setting(12, 30);
    fAnswerTO = Setting(13, 60);
    fAnswerTO810 = Setting(14, 60);
    fRepeatCount = Setting(17, 0);
    fMaratory = Setting(23, 0);
    fMaxPinErrors = Setting(24, 0);
    fRedirOnWrongPin = Setting(32, 0, 1) != 0;
    fRedirOnPinTO = Setting(33, 0, 1) != 0;
    fRedirectionTO = Setting(34, 60);
  }
  GotoState(ssCall, fDefaultTO);
  return result;
}

