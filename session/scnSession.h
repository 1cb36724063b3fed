// Base of every scenario session: one instance serves one call. The session
// manager builds it through its class, starts it, hands it host messages one
// at a time (DeliverMessage), and destroys it after the message during which
// it asked to close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scnParamList.h"
#include "core/scnResult.h"
#include "core/scnVariableContainer.h"
#include "platform/scnPlatform.h"
#include "session/scnHostCallback.h"
#include "session/scnScenarioClass.h"

class tAutoScenarioSession {
 public:
  tAutoScenarioSession(int32_t sessionNumber, const std::string& params, tAutoHostCallback callback);
  virtual ~tAutoScenarioSession();
  tAutoScenarioSession(const tAutoScenarioSession&) = delete;
  tAutoScenarioSession& operator=(const tAutoScenarioSession&) = delete;

  // ---- Virtual operations, in their fixed order.
  virtual int32_t OnRedirectInit(void* record, int32_t* errOut);
  virtual void Terminate();
  virtual void NotifyClosed();
  virtual int32_t SendCommand(int32_t commandCode, void* record, int32_t* errOut);
  virtual int32_t OnTimer(int32_t timerId, int32_t* errOut);
  virtual int32_t OnCallDetected(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnAon(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnDtmf(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnHolded(void* record, int32_t context, int32_t tag, int32_t* errOut);
  // 0x10030004, a line record: the PIN scenario holds its call node again on it while preparing a service.
  virtual int32_t OnLineEvent04(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnOffLine(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnNodeError(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnMakeCallResult(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnDialing(void* record, int32_t context, int32_t tag, int32_t* errOut);
  // 0x10030011 and the other line codes below: a line record whose meaning is the host's; nothing reads it.
  virtual int32_t OnLineEvent11(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnBusy(void* record, int32_t context, int32_t tag, int32_t* errOut);
  // 0x10030009, a line record: for the out leg the ringback has ended; in talk it is taken as the callee going off
  // line.
  virtual int32_t OnLineEvent09(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnAnswer(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnConnection(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnNoTransitToConnect(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnLineEvent0F(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnLineEvent10(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnLineEvent13(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnLineEvent14(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnLineEvent12(void* record, int32_t context, int32_t tag, int32_t* errOut);
  virtual int32_t OnTarOpenSession(void* record, int32_t* errOut);
  virtual int32_t OnTarConvertNumber(void* record, int32_t* errOut);
  virtual int32_t OnTarReply1A(void* record, int32_t* errOut);
  virtual int32_t OnTarGetAccountInfo(void* record, int32_t* errOut);
  virtual int32_t OnTarAuthorize(void* record, int32_t* errOut);
  virtual int32_t OnTarCreateMTRService(void* record, int32_t* errOut);
  virtual int32_t OnTarStartService(void* record, int32_t* errOut);
  virtual int32_t OnTarFixService(void* record, int32_t* errOut);
  virtual int32_t OnTarCloseService(void* record, int32_t* errOut);
  virtual int32_t OnTarCloseSession(void* record, int32_t* errOut);
  virtual int32_t OnTarReply64(void* record, int32_t* errOut);
  virtual int32_t OnTarReply1B(void* record, int32_t* errOut);
  // The auxiliary family 0x10060001..4 and the system codes 0x10010005..0B: the host's own; nothing reads them.
  virtual int32_t OnAuxEvent1(void* record, int32_t* errOut);
  virtual int32_t OnAuxEvent2(void* record, int32_t* errOut);
  virtual int32_t OnAuxEvent3(void* record, int32_t* errOut);
  virtual int32_t OnAuxEvent4(void* record, int32_t* errOut);
  virtual int32_t OnRedirectList(void* record, int32_t* errOut);
  virtual int32_t OnRedirectConfirm(void* record, int32_t* errOut);
  virtual int32_t OnCallRedirected(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent05(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent06(void* record, int32_t* errOut);
  virtual int32_t OnSessionInfoRequest(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent09(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent0A(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent07(void* record, int32_t* errOut);
  virtual int32_t OnSystemEvent0B(void* record, int32_t* errOut);

  // Class operations, called on the class without an instance (through
  // tScenarioClassOf); a scenario hides them with its own. Create is the
  // class's constructor.
  static std::string GetScenarioName() { return "Abstract scenario"; }
  static std::string GetScenarioDefaults() { return {}; }
  static std::string GetScenarioDebugData() { return {}; }

  virtual int32_t ReservedHook(int32_t a, int32_t b, const char* text, int32_t d);
  virtual int32_t Start(int32_t* errOut);
  virtual int32_t ProcessMessage(int32_t& messageCode, void* record, int32_t context, int32_t tag, int32_t* errOut);
  // The debug text into a caller's buffer of `size` bytes. Runs on host
  // threads while the worker may handle a message: see fDebugLock.
  virtual int32_t GetDebugText(char* buffer, int32_t& size, int32_t* errOut);
  virtual int32_t GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut);

  // Commands of the system and line families.
  virtual int32_t WriteLog(std::string_view line);
  // A log record (cmd::LogRecord) whose size and line are written: the time
  // is put in and it is sent.
  int32_t SendLogRecord(uint8_t* record);
  virtual int32_t Release(int32_t node, int32_t* errOut);
  virtual int32_t Answer(int32_t node, int32_t* errOut);
  virtual int32_t Hold(int32_t node, int32_t* errOut);
  virtual int32_t Disconnect(int32_t node, int32_t* errOut);
  virtual int32_t Disconnect(int32_t node, int32_t otherNode, int32_t* errOut);
  virtual int32_t LineCommand08(int32_t node, int32_t* errOut);
  virtual int32_t LineCommand08(int32_t node, int32_t value, int32_t* errOut);
  virtual int32_t PlayVoice(int32_t node, const char* voiceItems, uint8_t playMode, int32_t* errOut);
  virtual int32_t LineCommand20(int32_t node, std::string_view text, bool flag, int32_t* errOut);
  virtual int32_t LineCommand14(int32_t& result, int32_t node, int32_t value, uint8_t flag, int32_t* errOut);
  virtual int32_t MakeCall(int32_t callNode, int32_t& outNode, int32_t aonIndex, int32_t callCategory,
                           std::string_view number, uint8_t flagA, uint8_t flagB, int32_t option, int32_t* errOut);
  virtual int32_t MakeCall(int32_t callNode, int32_t& outNode, int32_t aonIndex, int32_t callCategory,
                           std::string_view number, uint8_t flagA, uint8_t flagB, int32_t option,
                           std::string_view secondNumber, int32_t* errOut);
  virtual int32_t Connect(int32_t node, int32_t otherNode, int32_t* errOut);
  virtual int32_t LineCommand0A(int32_t node, int32_t valueA, int32_t valueB, std::string_view text, int32_t* errOut);
  virtual int32_t LineCommand0E(int32_t node, std::string_view text, int32_t* errOut);
  virtual int32_t LineCommand0D(int32_t node, int32_t value, std::string_view text, int32_t* errOut);
  virtual int32_t LineCommand1E(int32_t& result, int32_t valueA, int32_t valueB, int32_t valueC, int32_t* errOut);
  virtual int32_t LineCommand1F(int32_t id, int32_t* errOut);
  virtual int32_t LineCommand0C(int32_t& id, uint8_t flag, const std::vector<int32_t>& values, int32_t* errOut);
  virtual int32_t LineCommand13(int32_t valueA, int32_t valueB, int32_t valueC, std::string_view text1, uint8_t flag,
                                std::string_view text2, int32_t* errOut);

  // Tariff requests: prepare fills the record, send checks and sends it.
  virtual int32_t TarGetProcessingTime(int32_t& milliseconds, int32_t* errOut);
  virtual int32_t PrepareTarOpenSession(void* record, int32_t* errOut);
  virtual int32_t TarOpenSession(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarGetAccountInfo(void* record, int32_t* errOut);
  virtual int32_t TarGetAccountInfo(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarConvertNumber(void* record, int32_t* errOut);
  virtual int32_t TarConvertNumber(void* record, int32_t option, int32_t* errOut);
  virtual int32_t TarRequest1A(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarAuthorize(void* record, int32_t* errOut);
  virtual int32_t TarAuthorize(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarCreateMTRService(void* record, int32_t* errOut);
  virtual int32_t TarCreateMTRService(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarStartService(void* record, int32_t* errOut);
  virtual int32_t TarStartService(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarFixService(void* record, int32_t* errOut);
  virtual int32_t TarFixService(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarCloseService(void* record, int32_t* errOut);
  virtual int32_t TarCloseService(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarCloseSession(void* record, int32_t* errOut);
  virtual int32_t TarCloseSession(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarRequest04(void* record, int32_t* errOut);
  virtual int32_t TarRequest04(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarRequest64(void* record, int32_t* errOut);
  virtual int32_t TarRequest64(void* record, int32_t option, int32_t* errOut);
  virtual int32_t PrepareTarRequest03(void* record, int32_t* errOut);
  virtual int32_t TarRequest03(void* record, int32_t option, int32_t* errOut);
  virtual int32_t TarRequest1B(void* record, int32_t option, int32_t* errOut);

  // Auxiliary, redirect and the remaining system commands.
  virtual int32_t AuxCommand1(int32_t valueA, std::string_view text, int32_t valueB, int32_t* errOut);
  virtual int32_t AuxCommand2(int32_t valueA, int32_t valueB, int32_t* errOut);
  virtual int32_t AuxCommand3(int32_t valueA, std::string_view text, int32_t valueB, int32_t* errOut);
  virtual int32_t AuxCommand4(int32_t valueA, int32_t valueB, int32_t* errOut);
  virtual int32_t RequestRedirectList(int32_t* errOut);
  virtual int32_t Redirect(int32_t node, int32_t target, int32_t targetParameter, int64_t tarSessionId,
                           int32_t tarAccountId, bool pinAccepted, bool answered, int32_t* errOut);
  virtual int32_t ConfirmRedirect(bool outcome, uint32_t redirectId, int32_t* errOut);
  virtual int32_t TakeRedirectedTariff(void* record, int32_t* errOut);
  virtual int32_t SystemCommand08(void* record, int32_t* errOut);
  virtual int32_t SendNamedData(std::string_view name, std::string_view data, int32_t* errOut);
  virtual int32_t SendNamedData(std::string_view name, uint32_t length, const void* data, int32_t* errOut);

  // ---- Non-virtual commands.
  int32_t SetTimer(int32_t& timerId, uint32_t interval, bool periodic, int32_t* errOut);
  int32_t KillTimer(int32_t timerId, int32_t* errOut);
  int32_t Transit(int32_t node, int32_t otherNode, int32_t* errOut);
  int32_t QueueEnter(int32_t key, int32_t* place, int32_t* errOut);
  int32_t QueueGetPlace(int32_t key, int32_t& place, int32_t* errOut);
  int32_t QueueLeave(int32_t key, int32_t* place, int32_t* errOut);

  // ---- What the session manager asks of a session.
  // Hands one host message to ProcessMessage; every command sent meanwhile
  // carries the message's context and tag. True when the session asked to
  // close: it is then still in that message, and its closing notice carries
  // the same context. An exception of a handler reaches the caller.
  bool DeliverMessage(int32_t messageCode, void* record, int32_t context, int32_t tag);
  // From now on nothing reaches the host, not even the closing notice: for a
  // session the host never got, or a manager that is going away.
  void DetachFromHost() { fCallback = nullptr; }
  bool CloseRequested() const { return fCloseRequested; }
  int32_t SessionNumber() const { return fSessionNumber; }

  // ---- Non-virtual operations.
  uint32_t SessionHandle() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
  void SetFinished(bool flag) {
    fCloseRequested = flag;
    fKeepTarSession = flag;
  }
  std::string ScenarioName() const;
  // A tariff session is open: its id is known, not a pending open's placeholder.
  bool TarSessionOpen() const { return fTarSessionId != -1 && !fTarOpenPending; }
  // A service record names the session's service: the low half of its id,
  // which the record carries at `offset` (a reply brings its request's).
  bool NamesTarService(const void* record, uint32_t offset) const;
  // The tariff session is given up, whatever is still under way for it.
  void ForgetTarSession() {
    fTarSessionId = -1;
    fTarOpenPending = false;
    fTarClosePending = false;
  }

  // Steps the manager runs right after construction and right before
  // destruction, so that the most-derived overrides are the ones reached:
  // reading host parameter 7, and closing the tariff session.
  void Initialize(const tAutoScenarioClass* cls);
  void Close();

  // ---- Fields.
  tParamList fParams;
  int64_t fTarSessionId = -1;
  // A TarOpenSession is sent and its reply is still to come: fTarSessionId
  // holds the request's placeholder, which is no tariff session.
  bool fTarOpenPending = false;
  // A TarCloseSession is sent and its reply is still to come.
  bool fTarClosePending = false;
  int64_t fTarServiceId = -1;
  int32_t fTarAccountId = 0;
  int32_t fDbIndex = 0;
  tVariableContainer fVariables;

 protected:
  // Local date and time as days since 1899-12-30, for time stamps.
  virtual double Now() const;
  // Writes text + zero into buffer when it fits (the debug-text buffer rule).
  static int32_t WriteDebugText(const std::string& text, char* buffer, int32_t& size, int32_t* errOut);
  // The base lines: Scenario, Handle, SessionACT.
  std::string BaseDebugLines() const;
  // The same appended to text, whose own lines begin at `start`.
  void AppendBaseDebugLines(std::string& text, std::size_t start) const;
  // "name=value" on a line of its own after text[start..]; nothing for an empty value.
  static void AppendDebugLine(std::string& text, std::size_t start, std::string_view name, std::string_view value);
  // Guards what the debug text reads. Held only while that state is read or
  // changed, never while the host is called: a host thread may wait for it
  // while holding the manager's lock.
  platform::Lock fDebugLock;
  // The context and tag of the message being delivered; 0 and -1 between messages.
  int32_t MsgContext() const { return fMsgContext; }
  int32_t MsgTag() const { return fMsgTag; }
  // The host's number of this session, given at open.
  const int32_t fSessionNumber;

 private:
  int32_t SendLine(int32_t code, int32_t node, int32_t second, int32_t* errOut);
  // Every send operation of a tariff request: its row's checks, then the command.
  int32_t SendTariff(int32_t code, void* record, int32_t option, int32_t* errOut);

  const tAutoScenarioClass* fClass = nullptr;
  bool fClosed = false;
  bool fCloseRequested = false;
  bool fKeepTarSession = false;
  int32_t fMsgContext = 0;
  int32_t fMsgTag = -1;
  tAutoHostCallback fCallback;
};
