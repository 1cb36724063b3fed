/* A host written in C from pincall.h alone: it loads the DLL, looks the
 * exports up, opens a session of "Default Scenario" and plays one whole PIN
 * call through it in real time, as a telephony host with a tariff service
 * would: the caller enters his PIN, dials, the called party answers, talks
 * three seconds and hangs up, the talk is billed, the caller hangs up and the
 * session closes. It exits 0 when all of that happened.
 *
 *   pincall_c_host PATH\pincall.dll
 *
 * The voice file "Default Scenario.vcs" must lie beside this program. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "pincall.h"

#define CALL_NODE 1
#define OUT_NODE 2
#define SESSION 1
#define PIN "2468"
#define NUMBER "74950004444"
#define TALK_MS 3000
#define RUN_LIMIT_MS 60000

/* ---- The exports. */
static tAutoInitializeProc pInitialize;
static tAutoFinalizeProc pFinalize;
static tAutoEnumScenariosProc pEnumScenarios;
static tAutoGetScenarioTextProc pGetScenarioDefaults;
static tAutoGetPerformanceInfoProc pGetPerformanceInfo;
static tAutoOpenSessionProc pOpenSession;
static tAutoProcessMessageProc pProcessMessage;
static tAutoGetSessionInfoProc pGetSessionInfo;

/* ---- What the host holds: events waiting for their time, timers, and what
 * the call has come to. The callback runs on the plug-in's worker thread
 * (and on this one inside autoOpenSession), so all of it is under one lock. */
#define MAX_EVENTS 256
#define MAX_TIMERS 64
#define EVENT_ROOM 256

typedef struct Event {
  DWORD due;
  tAutoI32 code;
  unsigned char record[EVENT_ROOM];
} Event;

typedef struct Timer {
  int active;
  tAutoI32 id;
  tAutoU8 periodic;
  tAutoU32 interval;
  DWORD due;
} Timer;

static CRITICAL_SECTION gLock;
static Event gEvents[MAX_EVENTS];
static int gEventCount;
static Timer gTimers[MAX_TIMERS];
static tAutoI32 gNextTimer = 1;
static DWORD gStart;
static DWORD gPlayEnd;      /* when the last play of mode 1 ends */
static DWORD gTarOpened;    /* when the tariff session opened; 0 not yet */
static DWORD gAuthorized;   /* when the PIN was accepted; 0 not yet */
static DWORD gTalkStarted;  /* when TarStartService came; 0 not yet */
static int gInQueue;
static int gConnected;
static tAutoI32 gBilledSeconds = -1;
static int gTarSessionClosed;
static int gSessionClosed;
static int gNullErrOut;     /* callbacks that came without an error pointer */
static int gFaults;
static DWORD gHostThread;   /* this program's thread */
static int gOpening;        /* inside autoOpenSession */
static int gOnHostThread;   /* callbacks on gHostThread inside the open, and after it */
static int gOnHostAfterOpen;
static int gOnWorker;       /* callbacks on another thread */
static int gReentered;      /* exports called from inside the callback, and answered as expected */

static DWORD Now(void) { return GetTickCount() - gStart; }

/* errOut may be null, and may point anywhere: written byte by byte. */
static void SetErr(tAutoI32* errOut, tAutoI32 code) {
  if (errOut != NULL) memcpy(errOut, &code, sizeof code);
}

static void Fault(const char* what) {
  printf("FAULT: %s\n", what);
  ++gFaults;
}

/* Queues an event of size bytes (its size field set here) due in ms. */
static void Post(DWORD ms, tAutoI32 code, const void* record, tAutoU32 size) {
  Event* e;
  if (gEventCount == MAX_EVENTS || size > EVENT_ROOM) {
    Fault("event queue full");
    return;
  }
  e = &gEvents[gEventCount++];
  e->due = Now() + ms;
  e->code = code;
  memset(e->record, 0, sizeof e->record);
  memcpy(e->record, record, size);
  memcpy(e->record, &size, sizeof size);
}

static void PostLine(DWORD ms, tAutoI32 code, tAutoI32 node, tAutoI32 second) {
  tAutoLineEvent e;
  memset(&e, 0, sizeof e);
  e.node = node;
  e.second = second;
  Post(ms, code, &e, sizeof e);
}

static void Press(DWORD ms, const char* keys) {
  tAutoDigitEvent d;
  for (; *keys != 0; ++keys, ms += 150) {
    memset(&d, 0, sizeof d);
    d.node = CALL_NODE;
    d.digit = (tAutoI32)(strchr(AUTO_DIGITS, *keys) - AUTO_DIGITS);
    d.kind = AUTO_DIGIT_TONE;
    Post(ms, evDigit, &d, sizeof d);
  }
}

static tAutoI32 Size(const void* record) {
  tAutoU32 size;
  memcpy(&size, record, sizeof size);
  return (tAutoI32)size;
}

/* A tariff request answered at once: the reply in the request's record. */
static tAutoI32 TariffOk(tAutoTarHeader* h) {
  h->result = 0;
  h->failed = 0;
  h->processingTime = 15;
  return arOk;
}

static tAutoI32 Tariff(tAutoI32 code, void* record) {
  switch (code) {
    case acTarProcessingTime: {
      tAutoTarProcessingTime* r = (tAutoTarProcessingTime*)record;
      if (Size(r) < rsTarProcessingTime) return arFailed;
      r->milliseconds = 15;
      return arOk;
    }
    case acTarOpenSession: {
      tAutoTarOpenSession* r = (tAutoTarOpenSession*)record;
      if (Size(r) < rsTarOpenSession) return arFailed;
      r->header.tarSessionId = 256;
      r->accountId = 7;
      gTarOpened = Now();
      return TariffOk(&r->header);
    }
    case acTarAuthorize: {
      tAutoTarAuthorize* r = (tAutoTarAuthorize*)record;
      if (Size(r) < rsTarAuthorize) return arFailed;
      if (strncmp(r->credentials, PIN, sizeof r->credentials) != 0) {
        r->header.failed = 1;
        r->header.result = -5;
        return arOk;
      }
      gAuthorized = Now();
      return TariffOk(&r->header);
    }
    case acTarConvertNumber: /* no conversion: the number as typed */
      return Size(record) < rsTarConvertNumber ? arFailed : TariffOk((tAutoTarHeader*)record);
    case acTarCreateMTRService: {
      tAutoTarCreateMTRService* r = (tAutoTarCreateMTRService*)record;
      if (Size(r) < rsTarCreateMTRService) return arFailed;
      if (strcmp(r->number, NUMBER) != 0) Fault("TarCreateMTRService for another number");
      r->serviceId = 1280;
      r->fixPeriod = 60;
      r->amount = 600;
      r->termTime = r->time + 600.0 / 86400.0;
      return TariffOk(&r->header);
    }
    case acTarStartService: {
      tAutoTarStartService* r = (tAutoTarStartService*)record;
      if (Size(r) < rsTarStartService) return arFailed;
      r->maxDuration = 600;
      r->termTime = r->time + 600.0 / 86400.0;
      gTalkStarted = Now();
      PostLine(TALK_MS, evOffLine, OUT_NODE, 0); /* the called party hangs up */
      return TariffOk(&r->header);
    }
    case acTarFixService: {
      tAutoTarFixService* r = (tAutoTarFixService*)record;
      if (Size(r) < rsTarFixService) return arFailed;
      r->maxDuration = 600;
      r->termTime = r->time + 600.0 / 86400.0;
      return TariffOk(&r->header);
    }
    case acTarCloseService: {
      tAutoTarCloseService* r = (tAutoTarCloseService*)record;
      if (Size(r) < rsTarCloseService) return arFailed;
      if (r->serviceId != 1280) Fault("TarCloseService of another service");
      gBilledSeconds = r->seconds;
      r->payment = (tAutoI64)r->seconds * 10000 / 60;
      r->currency = 643;
      PostLine(1500, evOffLine, CALL_NODE, 0); /* back in the menu, the caller hangs up */
      return TariffOk(&r->header);
    }
    case acTarCloseSession:
      if (Size(record) < rsTarCloseSession) return arFailed;
      gTarSessionClosed = 1;
      return TariffOk((tAutoTarHeader*)record);
    default: return arFailed;
  }
}

static tAutoI32 Command(tAutoI32 code, void* record, tAutoI32* errOut) {
  switch (code) {
    case acSessionClosed: gSessionClosed = 1; return arOk;
    case acWriteLog: {
      const tAutoLogRecord* r = (const tAutoLogRecord*)record;
      if (Size(r) >= rsLogRecord) printf("%6lu log: %.265s\n", (unsigned long)Now(), r->line);
      return arOk;
    }
    case acGetParameter: /* this host keeps no numbered parameters: the settings' own defaults hold */
      SetErr(errOut, aeNotAnswered);
      return arFailed;
    case acDebugData: {
      /* Sent at every change of state, on the worker: the session's own
       * text may be asked for from inside the callback. */
      char text[2048];
      tAutoI32 size = sizeof text, err = -1;
      if (gOpening) return arOk;
      if (pGetSessionInfo(SESSION, text, &size, &err) == arOk && strstr(text, "SessionACT=1") != NULL) ++gReentered;
      else Fault("autoGetSessionInfo from inside the callback");
      return arOk;
    }
    case acSetTimer: {
      tAutoTimerRecord* r = (tAutoTimerRecord*)record;
      int i;
      for (i = 0; i < MAX_TIMERS && gTimers[i].active; ++i) {
      }
      if (i == MAX_TIMERS || Size(r) < rsTimerRecord) return arFailed;
      gTimers[i].active = 1;
      gTimers[i].id = gNextTimer++;
      gTimers[i].periodic = r->periodic;
      gTimers[i].interval = r->interval;
      gTimers[i].due = Now() + r->interval;
      r->timerId = gTimers[i].id;
      return arOk;
    }
    case acKillTimer: {
      const tAutoTimerRecord* r = (const tAutoTimerRecord*)record;
      int i;
      for (i = 0; i < MAX_TIMERS; ++i)
        if (gTimers[i].active && gTimers[i].id == r->timerId) gTimers[i].active = 0;
      return arOk;
    }
    case acAnswer:
    case acRelease:
    case acDisconnect:
    case acTransit: return arOk;
    case acHold: PostLine(20, evHeld, ((const tAutoLineRecord*)record)->node, 0); return arOk;
    case acPlayVoice: {
      const tAutoLineRecord* r = (const tAutoLineRecord*)record;
      int items = 0;
      DWORD from = gPlayEnd > Now() ? gPlayEnd : Now();
      while (items < 32 && r->voiceItems[items] != AUTO_UNUSED_VOICE) ++items;
      if (r->node != CALL_NODE || r->playMode != AUTO_PLAY_HOLD_AT_END) return arOk;
      /* A prompt takes 100 ms a voice item; its end is reported as the node held. */
      gPlayEnd = from + 100 * (DWORD)items;
      PostLine(gPlayEnd - Now(), evHeld, CALL_NODE, 0);
      return arOk;
    }
    case acConnect: {
      /* Reported from inside the callback: the plug-in queues the event and
       * delivers it after the message it is handling. */
      const tAutoLineRecord* r = (const tAutoLineRecord*)record;
      tAutoLineEvent e;
      tAutoI32 err = -1;
      memset(&e, 0, sizeof e);
      e.size = rsLineEvent;
      e.node = r->node;
      e.second = r->second;
      gConnected = 1;
      if (pProcessMessage(SESSION, evConnection, &e, 0, 0, &err) == arPending) ++gReentered;
      else Fault("autoProcessMessage from inside the callback");
      return arOk;
    }
    case acMakeCall: {
      tAutoMakeCallRecord* r = (tAutoMakeCallRecord*)record;
      if (Size(r) < rsMakeCallRecord) return arFailed;
      if (strcmp(r->number, NUMBER) != 0) {
        SetErr(errOut, aeBadNumber);
        return arFailed;
      }
      /* Pending: the completion carries the record back with the leg. */
      r->outNode = OUT_NODE;
      r->result = 0;
      r->error = aeNone;
      Post(100, evMakeCallDone, r, rsMakeCallRecord);
      PostLine(200, evDialing, OUT_NODE, 0);
      PostLine(1200, evAnswer, OUT_NODE, 0);
      return arPending;
    }
    case acQueueEnter:
    case acQueueGetPlace:
    case acQueueLeave: {
      tAutoQueueRecord* r = (tAutoQueueRecord*)record;
      if (Size(r) < rsQueueRecord) return arFailed;
      if (code == acQueueEnter) gInQueue = 1;
      if (!gInQueue) { /* not queued: the plug-in stops asking */
        SetErr(errOut, aeNotInQueue);
        return arFailed;
      }
      r->place = 0; /* the head of the queue: admitted */
      if (code == acQueueLeave) gInQueue = 0;
      return arOk;
    }
    default:
      if (((unsigned long)code & 0xFFFF0000UL) == 0x20040000UL) return Tariff(code, record);
      return arOk;
  }
}

static tAutoI32 AUTO_STDCALL Callback(tAutoU32 handle, tAutoI32 session, tAutoI32 code, void* record,
                                      tAutoI32 context, tAutoI32 tag, tAutoI32* errOut) {
  tAutoI32 result;
  (void)handle;
  (void)context;
  (void)tag;
  EnterCriticalSection(&gLock);
  if (errOut == NULL) ++gNullErrOut;
  if (GetCurrentThreadId() != gHostThread) ++gOnWorker;
  else if (gOpening) ++gOnHostThread;
  else ++gOnHostAfterOpen;
  if (gOpening && code == acSetTimer) {
    /* Inside the open the manager's lock is this thread's: an export works,
     * but the session is not in the table until its open returns. */
    tAutoPerformanceInfo perf;
    tAutoI32 err = -1;
    perf.size = rsPerformanceInfo;
    if (pGetPerformanceInfo(&perf, NULL) == arOk &&
        pProcessMessage(SESSION, evSessionInfoRequest, NULL, 0, 0, &err) == arFailed && err == aeUnknownSession)
      ++gReentered;
    else
      Fault("an export from inside the open's callback");
  }
  if (session != SESSION) Fault("a command for another session");
  result = code != acSessionClosed && code != acRequestRedirectList && record == NULL ? arFailed
                                                                                     : Command(code, record, errOut);
  if (result == arOk || result == arPending) SetErr(errOut, aeNone);
  LeaveCriticalSection(&gLock);
  return result;
}

/* Hands every due event and timer to the plug-in; the records are the host's
 * and may change as soon as autoProcessMessage returns. */
static void Deliver(void) {
  static Event due[MAX_EVENTS + MAX_TIMERS];
  int n = 0, i, k;
  tAutoI32 err;
  EnterCriticalSection(&gLock);
  for (i = 0; i < gEventCount;) {
    if ((long)(Now() - gEvents[i].due) >= 0) {
      due[n++] = gEvents[i];
      for (k = i + 1; k < gEventCount; ++k) gEvents[k - 1] = gEvents[k];
      --gEventCount;
    } else {
      ++i;
    }
  }
  for (i = 0; i < MAX_TIMERS; ++i) {
    tAutoTimerEvent t;
    tAutoU32 size = rsTimerEvent;
    if (!gTimers[i].active || (long)(Now() - gTimers[i].due) < 0) continue;
    memset(&t, 0, sizeof t);
    memcpy(&t.size, &size, sizeof size);
    t.timerId = gTimers[i].id;
    due[n].code = evTimer;
    memcpy(due[n++].record, &t, sizeof t);
    if (gTimers[i].periodic) gTimers[i].due += gTimers[i].interval;
    else gTimers[i].active = 0;
  }
  LeaveCriticalSection(&gLock);
  for (i = 0; i < n; ++i) {
    err = -1;
    if (pProcessMessage(SESSION, due[i].code, due[i].record, 0, 0, &err) != arPending && !gSessionClosed)
      printf("autoProcessMessage 0x%08lX: refused, error 0x%lX\n", (unsigned long)due[i].code, (unsigned long)err);
    memset(due[i].record, 0xEE, sizeof due[i].record); /* copied at submit: the plug-in kept its own */
  }
}

static FARPROC Find(HMODULE dll, const char* name, int ordinal) {
  FARPROC byName = GetProcAddress(dll, name);
  if (byName == NULL || byName != GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))) {
    printf("FAULT: export %s is not at ordinal %d\n", name, ordinal);
    ++gFaults;
  }
  return byName;
}

/* The exports a host asks before any call: the scenarios, the defaults text
 * (its size first), the queue. */
static int AskTheExports(void) {
  tAutoScenarioEntry entry;
  tAutoPerformanceInfo perf;
  tAutoU32 count = 0, size = 0;
  tAutoI32 err = -1;
  char* defaults;
  if (pEnumScenarios(NULL, &count, &err) != arOk || count != 1) return 0;
  memset(&entry, 0, sizeof entry);
  if (pEnumScenarios(&entry, &count, NULL) != arOk || entry.size != rsScenarioEntry ||
      strcmp(entry.name, "Default Scenario") != 0)
    return 0;
  if (pGetScenarioDefaults(entry.name, NULL, &size, &err) != arFailed || err != aeBadSize || size < 2) return 0;
  defaults = (char*)HeapAlloc(GetProcessHeap(), 0, size);
  if (defaults == NULL || pGetScenarioDefaults(entry.name, defaults, &size, &err) != arOk ||
      strlen(defaults) + 1 != size)
    return 0;
  printf("defaults of \"%s\": %lu bytes\n", entry.name, (unsigned long)size);
  HeapFree(GetProcessHeap(), 0, defaults);
  perf.size = rsPerformanceInfo;
  perf.queueLength = 12345;
  return pGetPerformanceInfo(&perf, &err) == arOk && perf.queueLength == 0;
}

/* The session's debug text, asked as every text export is: its size first. */
static void ShowSessionInfo(void) {
  char text[2048];
  tAutoI32 size = 0, err = -1;
  if (pGetSessionInfo(SESSION, NULL, &size, &err) != arFailed || err != aeBadSize || size < 1 ||
      size > (tAutoI32)sizeof text || pGetSessionInfo(SESSION, text, &size, &err) != arOk) {
    Fault("autoGetSessionInfo");
    return;
  }
  printf("session info: %s\n", text);
}

int main(int argc, char** argv) {
  HMODULE dll;
  tAutoU32 handle = 0;
  tAutoI32 err = -1;
  int stage = 0, ok;
  const char* params =
      "DBIndex=0\r\nLanguage=1\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nDefaultTO=30\r\nFirstPINTO=30\r\n"
      "EnterPINTO=30\r\nNumberTO=30\r\n";
  tAutoCallDetectedEvent call;

  if (argc != 2) {
    printf("usage: pincall_c_host PATH\\pincall.dll\n");
    return 2;
  }
  dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    printf("cannot load %s (error %lu)\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }
  pInitialize = (tAutoInitializeProc)Find(dll, "autoInitialize", aoInitialize);
  pFinalize = (tAutoFinalizeProc)Find(dll, "autoFinalize", aoFinalize);
  pEnumScenarios = (tAutoEnumScenariosProc)Find(dll, "autoEnumScenarios", aoEnumScenarios);
  pGetScenarioDefaults = (tAutoGetScenarioTextProc)Find(dll, "autoGetScenarioDefaults", aoGetScenarioDefaults);
  pGetPerformanceInfo = (tAutoGetPerformanceInfoProc)Find(dll, "autoGetPerformanceInfo", aoGetPerformanceInfo);
  pOpenSession = (tAutoOpenSessionProc)Find(dll, "autoOpenSession", aoOpenSession);
  pProcessMessage = (tAutoProcessMessageProc)Find(dll, "autoProcessMessage", aoProcessMessage);
  pGetSessionInfo = (tAutoGetSessionInfoProc)Find(dll, "autoGetSessionInfo", aoGetSessionInfo);
  if (gFaults != 0) return 1;

  InitializeCriticalSection(&gLock);
  gStart = GetTickCount();
  gHostThread = GetCurrentThreadId();
  pInitialize();
  if (!AskTheExports()) {
    printf("FAULT: the scenario exports\n");
    return 1;
  }
  /* The session's first commands (its timer, its parameters) come on this
   * thread, inside the open. */
  gOpening = 1;
  ok = pOpenSession(&handle, SESSION, "Default Scenario", params, Callback, &err) == arOk && handle != 0;
  gOpening = 0;
  if (!ok) {
    printf("FAULT: autoOpenSession: error 0x%lX\n", (unsigned long)err);
    return 1;
  }
  memset(&call, 0, sizeof call);
  call.size = rsCallDetectedEvent;
  call.node = CALL_NODE;
  strcpy(call.callerNumber, "4950000005");
  if (pProcessMessage(SESSION, evCallDetected, &call, 0, 0, &err) != arPending) Fault("call detected refused");

  while (!gSessionClosed && Now() < RUN_LIMIT_MS) {
    Sleep(10);
    EnterCriticalSection(&gLock);
    /* The caller acts once the prompts he hears have ended. */
    if (stage == 0 && gTarOpened != 0 && Now() > gTarOpened + 300 && Now() > gPlayEnd + 300) {
      Press(0, PIN "#");
      stage = 1;
    } else if (stage == 1 && gAuthorized != 0 && Now() > gAuthorized + 300 && Now() > gPlayEnd + 300) {
      Press(0, NUMBER "#");
      stage = 2;
    }
    LeaveCriticalSection(&gLock);
    if (stage == 2 && gConnected) {
      ShowSessionInfo();
      stage = 3;
    }
    Deliver();
  }
  pFinalize();
  FreeLibrary(dll);

  printf("talk: %s; billed %ld s; tariff session closed: %s; session closed: %s; "
         "commands without an error pointer: %d\n",
         gTalkStarted != 0 && gConnected ? "yes" : "no", (long)gBilledSeconds, gTarSessionClosed ? "yes" : "no",
         gSessionClosed ? "yes" : "no", gNullErrOut);
  printf("callbacks: %d on this thread inside the open, %d on it after, %d on the worker; "
         "exports called from inside them: %d\n",
         gOnHostThread, gOnHostAfterOpen, gOnWorker, gReentered);
  ok = gFaults == 0 && gTalkStarted != 0 && gConnected && gBilledSeconds >= TALK_MS / 1000 - 1 &&
       gBilledSeconds <= TALK_MS / 1000 + 2 && gTarSessionClosed && gSessionClosed && gNullErrOut > 0 &&
       gOnHostThread > 0 && gOnHostAfterOpen == 0 && gOnWorker > 0 && gReentered >= 3;
  printf(ok ? "c host: the call was talked, billed and closed\n" : "c host: FAILED\n");
  return ok ? 0 : 1;
}
