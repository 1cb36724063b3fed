/* pincall.h: the interface of pincall.dll for a host that loads it.
 *
 * Plain C (C89 and later, and C++): the ten exports, the callback through
 * which a session sends its commands, the result and error codes, the codes
 * of the commands the plug-in sends and of the events it reads, and the
 * packed record of each, with its size. docs/host-interface.md explains the
 * rules: who owns what, the size protocol of the text exports, which thread
 * calls back, what each answer to a command makes the plug-in do.
 *
 * Every record is packed and little-endian; its first field is its own size
 * in bytes. Texts are zero-terminated Windows-1251 (8-bit) texts. A field of
 * a packed record may sit at any address: read and write it through the
 * record (the compiler knows the record is packed), never through a pointer
 * to the field.
 *
 * This header includes nothing, so it depends on no library; it checks its
 * own types and every record size when it is compiled. */
#ifndef PINCALL_H
#define PINCALL_H

/* ---- Types: the exact widths of the wire. */
typedef unsigned char tAutoU8;
typedef unsigned short tAutoU16;
typedef int tAutoI32;
typedef unsigned int tAutoU32;
typedef double tAutoF64; /* local date and time: days since 30 December 1899 */
#if defined(__GNUC__)
__extension__ typedef long long tAutoI64;
#else
typedef __int64 tAutoI64;
#endif

/* The Win32 standard calling convention of the exports and the callback
 * (arguments pushed right to left, the callee removes them). */
#ifndef AUTO_STDCALL
#if defined(__GNUC__) && defined(__i386__)
#define AUTO_STDCALL __attribute__((stdcall))
#elif defined(__GNUC__)
#define AUTO_STDCALL
#else
#define AUTO_STDCALL __stdcall
#endif
#endif

/* A negative array size stops the compiler when a check fails. */
#define AUTO_CHECK(name, condition) typedef char tAutoCheck_##name[(condition) ? 1 : -1]

AUTO_CHECK(u8, sizeof(tAutoU8) == 1);
AUTO_CHECK(u16, sizeof(tAutoU16) == 2);
AUTO_CHECK(i32, sizeof(tAutoI32) == 4);
AUTO_CHECK(u32, sizeof(tAutoU32) == 4);
AUTO_CHECK(i64, sizeof(tAutoI64) == 8);
AUTO_CHECK(f64, sizeof(tAutoF64) == 8);

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes: returned by every export and by the host's callback. */
enum tAutoResult {
  arOk = 0,       /* done */
  arFailed = 1,   /* refused or failed; the error code says why */
  arPending = 2,  /* accepted; the outcome follows as an event */
  arException = 3 /* a fault was caught; the error code is aeException */
};

/* ---- Error codes, written through the optional errOut pointer. Those marked
 * "host" are the host's to answer with; the plug-in tells them apart. */
enum tAutoError {
  aeNone = 0,
  aeException = 1,
  aeListTruncated = 4,
  aeBadScenarioClass = 0x1000010,
  aeScenarioExists = 0x1000011,
  aeUnknownScenario = 0x1000012,
  aeUnknownSession = 0x2000010,
  aeNoCallback = 0x2000012,
  aeBadSize = 0x2000013,
  aeNotAnswered = 0x2000015, /* host: a parameter the host does not know */
  aeNotSupported = 0x2000016,
  aeNoFreeLines = 0x4000012, /* host: MakeCall found no free line */
  aeBadNumber = 0x4000013,   /* host: MakeCall cannot dial the number */
  aeDigitNotConsumed = 0x4000020,
  aeBusy = 0x4000033, /* host: MakeCall found the number busy */
  aeVoiceFileMissing = 0x5000001,
  aeUnknownLanguage = 0x5000002,
  aeNotInQueue = 0x7000008 /* host: QueueGetPlace of a session not queued */
};

/* ---- The ordinals of the exports (they are exported by name too). */
enum tAutoOrdinal {
  aoGetScenarioDebugData = 1,
  aoGetSessionInfo = 2,
  aoProcessMessage = 3,
  aoOpenSessionEx = 4,
  aoOpenSession = 5,
  aoGetPerformanceInfo = 6,
  aoGetScenarioDefaults = 7,
  aoEnumScenarios = 8,
  aoFinalize = 9,
  aoInitialize = 10
};

/* ---- Commands: the plug-in sends them through the callback. */
enum tAutoCommand {
  acSessionClosed = 0x20010001,       /* no record: the session is gone */
  acWriteLog = 0x20010003,            /* tAutoLogRecord */
  acGetParameter = 0x20010004,        /* tAutoParameterQuery */
  acRequestRedirectList = 0x20010005, /* no record; answered by evRedirectList */
  acRedirect = 0x20010006,            /* tAutoRedirectRecord and its tail */
  acConfirmRedirect = 0x20010007,     /* tAutoConfirmRedirectRecord */
  acDebugData = 0x2001000B,           /* tAutoDebugDataRecord */
  acSetTimer = 0x20020001,            /* tAutoTimerRecord; the host writes timerId */
  acKillTimer = 0x20020002,           /* tAutoTimerRecord */
  acRelease = 0x20030001,             /* tAutoLineRecord: node */
  acAnswer = 0x20030002,              /* tAutoLineRecord: node */
  acHold = 0x20030003,                /* tAutoLineRecord: node; answered by evHeld */
  acPlayVoice = 0x20030004,           /* tAutoLineRecord: node, voiceItems, playMode */
  acDisconnect = 0x20030005,          /* tAutoLineRecord: node, second (0 or the other node) */
  acMakeCall = 0x20030006,            /* tAutoMakeCallRecord; pending: evMakeCallDone */
  acConnect = 0x20030007,             /* tAutoLineRecord: node, second = the other node */
  acTransit = 0x2003000B,             /* tAutoLineRecord: node, second = the other node */
  acQueueEnter = 0x20050001,          /* tAutoQueueRecord; the host writes place */
  acQueueGetPlace = 0x20050002,       /* tAutoQueueRecord; the host writes place */
  acQueueLeave = 0x20050003,          /* tAutoQueueRecord */
  /* The tariff requests. Answered arOk, the reply is written into the
   * request's own record; answered arPending, it follows as the event of
   * the same layout whose code is the request's less 0x10000000. */
  acTarOpenSession = 0x20040002,      /* tAutoTarOpenSession */
  acTarAuthorize = 0x20040014,        /* tAutoTarAuthorize */
  acTarGetAccountInfo = 0x20040015,   /* tAutoTarAccountInfo */
  acTarConvertNumber = 0x20040019,    /* tAutoTarConvertNumber */
  acTarCreateMTRService = 0x2004001E, /* tAutoTarCreateMTRService */
  acTarStartService = 0x20040028,     /* tAutoTarStartService */
  acTarFixService = 0x20040032,       /* tAutoTarFixService */
  acTarCloseService = 0x2004003C,     /* tAutoTarCloseService */
  acTarCloseSession = 0x20040063,     /* tAutoTarCloseSession */
  acTarProcessingTime = 0x2004FFFF    /* tAutoTarProcessingTime; answered at once only */
};

/* ---- Events: the host hands them to autoProcessMessage. */
enum tAutoEvent {
  evClose = 0x10010001,              /* the host closes the session; record may be null */
  evRedirectList = 0x10010002,       /* tAutoRedirectListEvent and its entries */
  evRedirectConfirm = 0x10010003,    /* tAutoConfirmRedirectRecord */
  evRedirectInit = 0x10010004,       /* tAutoRedirectRecord: a call handed over */
  evSessionInfoRequest = 0x10010008, /* record may be null; the session sends acDebugData */
  evShutdown = 0x1001000C,           /* to session number -1: every session ends */
  evTimer = 0x10020001,              /* tAutoTimerEvent */
  evCallDetected = 0x10030001,       /* tAutoCallDetectedEvent */
  evDigit = 0x10030002,              /* tAutoDigitEvent */
  evHeld = 0x10030003,               /* tAutoLineEvent: node held, or a play of mode 1 ended */
  evLine04 = 0x10030004,             /* tAutoLineEvent */
  evOffLine = 0x10030005,            /* tAutoLineEvent: the party of node hung up */
  evAon = 0x10030006,                /* tAutoAonEvent: the caller number, late */
  evDialing = 0x10030007,            /* tAutoLineEvent */
  evBusy = 0x10030008,               /* tAutoLineEvent */
  evLine09 = 0x10030009,             /* tAutoLineEvent */
  evAnswer = 0x1003000A,             /* tAutoLineEvent: the called party answered */
  evConnection = 0x1003000B,         /* tAutoLineEvent: node and second connected */
  evNodeError = 0x1003000C,          /* tAutoNodeErrorEvent */
  evMakeCallDone = 0x1003000D,       /* tAutoMakeCallRecord: a pending MakeCall completed */
  evNoTransitToConnect = 0x1003000E, /* tAutoLineEvent */
  /* Tariff replies: the layout of their request. */
  evTarOpenSessionReply = 0x10040002,
  evTarAuthorizeReply = 0x10040014,
  evTarGetAccountInfoReply = 0x10040015,
  evTarConvertNumberReply = 0x10040019,
  evTarCreateMTRServiceReply = 0x1004001E,
  evTarStartServiceReply = 0x10040028,
  evTarFixServiceReply = 0x10040032,
  evTarCloseServiceReply = 0x1004003C,
  evTarCloseSessionReply = 0x10040063
};

/* The reply code of a tariff request: request code less this. */
enum { AUTO_TAR_REPLY_OFFSET = 0x10000000 };

/* Values of fields. */
enum {
  AUTO_NO_NODE = -1,          /* a node field that names no call leg */
  AUTO_UNUSED_VOICE = 0xFFFF, /* an unused entry of voiceItems */
  AUTO_PLAY_ONCE = 0,         /* playMode: play */
  AUTO_PLAY_HOLD_AT_END = 1,  /* playMode: hold the node when the play ends (evHeld follows) */
  AUTO_DIGIT_TONE = 1,        /* kind of a tone digit; the only kind the plug-in takes */
  AUTO_QUEUE_KEY_OFFSET = 10  /* the queue key is the session's DBIndex plus this */
};
/* Digit codes 0 to 15 are positions in this text. */
#define AUTO_DIGITS "D1234567890*#ABC"

/* ---- The records, packed. */
#pragma pack(push, 1)

/* autoEnumScenarios: one entry per scenario. */
typedef struct tAutoScenarioEntry {
  tAutoU32 size;     /* 0: 262 */
  char name[254];    /* 4: at most 253 characters and the zero */
  tAutoU32 reserved; /* 258: written 0 */
} tAutoScenarioEntry;

/* autoGetPerformanceInfo. */
typedef struct tAutoPerformanceInfo {
  tAutoU32 size;        /* 0: the host's; 8 to receive the count */
  tAutoU32 queueLength; /* 4: messages waiting for delivery */
} tAutoPerformanceInfo;

/* The line commands (Release, Answer, Hold, PlayVoice, Disconnect, Connect,
 * Transit). */
typedef struct tAutoLineRecord {
  tAutoU32 size;           /* 0: 77 */
  tAutoI32 node;           /* 4 */
  tAutoI32 second;         /* 8: the other node, or 0 */
  tAutoU16 voiceItems[32]; /* 12: PlayVoice: voice message numbers, AUTO_UNUSED_VOICE after the last */
  tAutoU8 playMode;        /* 76: PlayVoice: AUTO_PLAY_ONCE or AUTO_PLAY_HOLD_AT_END */
} tAutoLineRecord;

/* WriteLog: one line of the processing log. */
typedef struct tAutoLogRecord {
  tAutoU32 size;  /* 0: 277 */
  tAutoF64 time;  /* 4 */
  char line[265]; /* 12: at most 260 characters and the zero */
} tAutoLogRecord;

/* GetParameter: the host writes the value of a numbered parameter into the
 * plug-in's buffer, at most bufferSize bytes (a text with its zero). */
typedef struct tAutoParameterQuery {
  tAutoU32 size;       /* 0: 16 */
  tAutoI32 parameter;  /* 4: its number */
  tAutoU32 buffer;     /* 8: the address of the buffer (a 32-bit process) */
  tAutoU32 bufferSize; /* 12 */
} tAutoParameterQuery;

/* Redirect (command) and the redirected call (evRedirectInit): a fixed part
 * and a tail of tailLength bytes at tailOffset, the session's variables as
 * name=value lines; size covers the tail. */
typedef struct tAutoRedirectRecord {
  tAutoU32 size;            /* 0: 50 and the tail */
  tAutoU32 tailOffset;      /* 4: 50 */
  tAutoU32 tailLength;      /* 8 */
  tAutoI32 node;            /* 12: the caller's leg */
  tAutoI64 tarSessionId;    /* 16: the tariff session the call keeps */
  tAutoI32 tarAccountId;    /* 24 */
  tAutoU8 pinAccepted;      /* 28 */
  tAutoU8 answered;         /* 29 */
  tAutoI32 reservedA;       /* 30: -1 */
  tAutoI32 reservedB;       /* 34: -1 */
  tAutoI32 target;          /* 38: from the redirect list */
  tAutoI32 targetParameter; /* 42: from the redirect list */
  tAutoU32 redirectId;      /* 46: the host's; echoed by the confirmation */
} tAutoRedirectRecord;

/* ConfirmRedirect (command, by the receiving session) and evRedirectConfirm
 * (event, to the session that redirected). */
typedef struct tAutoConfirmRedirectRecord {
  tAutoU32 size;       /* 0: 9 */
  tAutoU8 outcome;     /* 4: 1 taken, 0 refused */
  tAutoU32 redirectId; /* 5 */
} tAutoConfirmRedirectRecord;

/* evRedirectList: count entries of this size from offset 8. */
typedef struct tAutoRedirectListEntry {
  tAutoU32 reserved;  /* 0 */
  tAutoI32 target;    /* 4 */
  tAutoI32 parameter; /* 8 */
} tAutoRedirectListEntry;
typedef struct tAutoRedirectListEvent {
  tAutoU32 size;  /* 0: 8 + 12 * count */
  tAutoU32 count; /* 4 */
} tAutoRedirectListEvent;

/* DebugData: the session's debug text (name=value lines), size - 4 bytes
 * with its zero, at most 2048. */
typedef struct tAutoDebugDataRecord {
  tAutoU32 size; /* 0: 4 + the text's length + 1 */
  char text[1];  /* 4: the text runs on past this field */
} tAutoDebugDataRecord;

/* SetTimer and KillTimer. */
typedef struct tAutoTimerRecord {
  tAutoU32 size;     /* 0: 13 */
  tAutoU8 periodic;  /* 4: SetTimer: 1 fires every interval until killed, 0 once */
  tAutoU32 interval; /* 5: SetTimer: milliseconds */
  tAutoI32 timerId;  /* 9: SetTimer: the host writes its id; KillTimer: the id */
} tAutoTimerRecord;

/* evTimer. */
typedef struct tAutoTimerEvent {
  tAutoU32 size;       /* 0: 12 */
  tAutoI32 timerId;    /* 4 */
  tAutoU8 reserved[4]; /* 8 */
} tAutoTimerEvent;

/* MakeCall, and its completion evMakeCallDone (the same record, as the host
 * fills it). The errOut of the MakeCall callback points at field error. */
typedef struct tAutoMakeCallRecord {
  tAutoU32 size;         /* 0: 172 */
  tAutoI32 callNode;     /* 4: the caller's leg */
  tAutoI32 option;       /* 8 */
  tAutoI32 result;       /* 12: completion: 0 placed, else failed */
  tAutoI32 error;        /* 16: completion: the error code (aeBusy, aeNoFreeLines, aeBadNumber, ...) */
  tAutoI32 outNode;      /* 20: the host writes the leg it allocated */
  tAutoI32 aonIndex;     /* 24 */
  tAutoI32 callCategory; /* 28 */
  char number[69];       /* 32: the number to dial, at most 63 characters */
  tAutoU8 flagA;         /* 101 */
  tAutoU8 flagB;         /* 102 */
  char secondNumber[69]; /* 103: at most 63 characters */
} tAutoMakeCallRecord;

/* QueueEnter, QueueGetPlace, QueueLeave. */
typedef struct tAutoQueueRecord {
  tAutoU32 size;  /* 0: 12 */
  tAutoI32 key;   /* 4: DBIndex + AUTO_QUEUE_KEY_OFFSET */
  tAutoI32 place; /* 8: the host writes 0 admitted, above 0 waiting, below 0 not queued */
} tAutoQueueRecord;

/* The line events (evHeld, evOffLine, evDialing, evBusy, evAnswer,
 * evConnection, evNoTransitToConnect, evLine04, evLine09). */
typedef struct tAutoLineEvent {
  tAutoU32 size;   /* 0: 13 */
  tAutoI32 node;   /* 4 */
  tAutoI32 second; /* 8: evConnection: the other node */
  tAutoU8 flag;    /* 12: 0; evHeld with a flag is not taken */
} tAutoLineEvent;

/* evCallDetected: a call arrived on node. */
typedef struct tAutoCallDetectedEvent {
  tAutoU32 size;         /* 0: 155 */
  tAutoI32 node;         /* 4 */
  char callerNumber[65]; /* 8 */
  tAutoU8 reserved[45];  /* 73 */
  char secondNumber[33]; /* 118: a number the call brings for the MakeCall's secondNumber */
  tAutoU8 reserved2[4];  /* 151 */
} tAutoCallDetectedEvent;

/* evDigit. */
typedef struct tAutoDigitEvent {
  tAutoU32 size;       /* 0: 17 */
  tAutoI32 node;       /* 4 */
  tAutoI32 digit;      /* 8: 0 to 15, a position in AUTO_DIGITS */
  tAutoI32 kind;       /* 12: AUTO_DIGIT_TONE */
  tAutoU8 reserved[1]; /* 16 */
} tAutoDigitEvent;

/* evAon: the caller number, when it comes after the call. */
typedef struct tAutoAonEvent {
  tAutoU32 size;       /* 0: 45 */
  tAutoU8 reserved[4]; /* 4 */
  char number[37];     /* 8 */
} tAutoAonEvent;

/* evNodeError. */
typedef struct tAutoNodeErrorEvent {
  tAutoU32 size;  /* 0: 12 */
  tAutoI32 node;  /* 4 */
  tAutoI32 error; /* 8 */
} tAutoNodeErrorEvent;

/* ---- Tariff records. Each request begins with this header; the host's
 * answer sets result and failed. A refusal must set failed (and result):
 * a record left as it was is taken for a success with what it holds. */
typedef struct tAutoTarHeader {
  tAutoU32 size;           /* 0 */
  tAutoU8 reserved[8];     /* 4 */
  tAutoI32 option;         /* 12 */
  tAutoI64 tarSessionId;   /* 16: TarOpenSession: low half all ones, high half the DBIndex; the host writes the id */
  tAutoI32 result;         /* 24: 0, or the tariff service's result code */
  tAutoI32 failed;         /* 28: 0 success, 1 failure */
  tAutoU8 reserved2[8];    /* 32 */
  tAutoU32 processingTime; /* 40: ms, for the log */
  tAutoU8 reserved3[4];    /* 44 */
} tAutoTarHeader;

typedef struct tAutoTarOpenSession {
  tAutoTarHeader header; /* 0 */
  tAutoF64 time;         /* 48 */
  tAutoU8 reserved[4];   /* 56 */
  tAutoI32 node;         /* 60: the caller's leg */
  char parameter8[33];   /* 64: host parameter 8 */
  tAutoU8 reserved2[4];  /* 97 */
  tAutoI32 parameter10;  /* 101: host parameter 10 */
  tAutoI32 parameter6;   /* 105: host parameter 6 */
  char callerNumber[69]; /* 109: at most 64 characters */
  tAutoI32 language;     /* 178: host parameter 9, its low two bits */
  tAutoI32 parameter29;  /* 182: host parameter 29 */
  tAutoI32 accountId;    /* 186: the host writes the tariff account */
  tAutoU8 reserved3[73]; /* 190 */
  tAutoI32 parameter5;   /* 263: host parameter 5 */
  tAutoU8 reserved4[4];  /* 267 */
} tAutoTarOpenSession;

/* As the plug-in sends it: the PIN as a text in credentials. */
typedef struct tAutoTarAuthorize {
  tAutoTarHeader header; /* 0 */
  tAutoF64 time;         /* 48 */
  tAutoU32 reserved;     /* 56: 0 */
  tAutoI32 reservedB;    /* 60: -1 */
  char callerNumber[33]; /* 64 */
  tAutoU8 reserved2[12]; /* 97 */
  tAutoU32 credKind;     /* 109: 2 a PIN */
  tAutoU32 credLength;   /* 113: 178 */
  tAutoU32 credOffset;   /* 117: 133 */
  tAutoU8 reserved3[12]; /* 121 */
  char credentials[178]; /* 133: the PIN, at most 63 digits, and its zero */
} tAutoTarAuthorize;

typedef struct tAutoTarAccountInfo {
  tAutoTarHeader header; /* 0 */
  tAutoU32 reserved;     /* 48: 0 */
  tAutoI64 balance;      /* 52: the host writes it, in 1/10000 of the currency */
  tAutoI32 currency;     /* 60 */
  tAutoI32 kind;         /* 64: the account kind */
  tAutoU8 lastValid;     /* 68: 1 when the last service fields hold one */
  tAutoU8 reserved2[8];  /* 69 */
  tAutoF64 lastTime;     /* 77 */
  tAutoI64 lastPayment;  /* 85: 1/10000 */
  tAutoI32 lastCurrency; /* 93 */
  tAutoU8 reserved3[12]; /* 97 */
} tAutoTarAccountInfo;

/* The host writes a prefix of number and what replaces it in the number to
 * dial and in the number to bill; all empty: the number as typed. */
typedef struct tAutoTarConvertNumber {
  tAutoTarHeader header;      /* 0 */
  tAutoI32 accountId;         /* 48 */
  tAutoU8 reserved[4];        /* 52 */
  char number[69];            /* 56: as the caller typed it */
  char prefix[69];            /* 125 */
  char dialReplacement[69];   /* 194 */
  char tariffReplacement[69]; /* 263 */
  tAutoU8 reserved2[69];      /* 332 */
} tAutoTarConvertNumber;

typedef struct tAutoTarCreateMTRService {
  tAutoTarHeader header;   /* 0 */
  tAutoU32 reserved;       /* 48: 0 */
  tAutoI32 serviceKind;    /* 52 */
  tAutoF64 time;           /* 56 */
  char number[69];         /* 64: the number to bill, at most 64 characters */
  tAutoU8 reserved2[1029]; /* 133 */
  tAutoI32 outNode;        /* 1162 */
  tAutoU32 serviceId;      /* 1166: the host writes the service */
  tAutoI32 fixPeriod;      /* 1170: the host writes the seconds between two TarFixService */
  tAutoF64 termTime;       /* 1174: the host writes when the money runs out */
  tAutoI32 amount;         /* 1182: the host writes the talk seconds allowed */
  tAutoU8 reserved3[142];  /* 1186 */
} tAutoTarCreateMTRService;

typedef struct tAutoTarStartService {
  tAutoTarHeader header;   /* 0 */
  tAutoU32 serviceId;      /* 48 */
  tAutoF64 time;           /* 52 */
  tAutoI32 outNode;        /* 60 */
  tAutoU32 reserved;       /* 64: 0 */
  tAutoF64 startTime;      /* 68 */
  tAutoU32 reserved2;      /* 76: 0 */
  char number[69];         /* 80 */
  tAutoU8 reserved3[1029]; /* 149 */
  tAutoF64 termTime;       /* 1178: the host writes it */
  tAutoI32 maxDuration;    /* 1186: the host writes the talk seconds allowed */
  tAutoU8 reserved4[4];    /* 1190 */
} tAutoTarStartService;

typedef struct tAutoTarFixService {
  tAutoTarHeader header;  /* 0 */
  tAutoU32 serviceId;     /* 48 */
  tAutoI32 seconds;       /* 52: talked so far */
  tAutoF64 time;          /* 56 */
  tAutoU8 flag;           /* 64 */
  tAutoF64 now;           /* 65 */
  tAutoU8 reserved[1037]; /* 73 */
  tAutoF64 termTime;      /* 1110: the host writes it */
  tAutoI32 maxDuration;   /* 1118: the host writes the talk seconds allowed now */
  tAutoU8 reserved2[24];  /* 1122 */
} tAutoTarFixService;

typedef struct tAutoTarCloseService {
  tAutoTarHeader header;  /* 0 */
  tAutoU32 serviceId;     /* 48 */
  tAutoI32 seconds;       /* 52: the seconds to bill */
  tAutoF64 time;          /* 56 */
  tAutoU8 reserved[1041]; /* 64 */
  tAutoI64 payment;       /* 1105: the host writes it, 1/10000 */
  tAutoI32 currency;      /* 1113 */
  tAutoU8 reserved2[153]; /* 1117 */
} tAutoTarCloseService;

typedef struct tAutoTarCloseSession {
  tAutoTarHeader header; /* 0 */
  tAutoF64 time;         /* 48 */
  tAutoU8 reserved[8];   /* 56 */
  char digits[1025];     /* 64: every key the caller pressed, the PIN masked; at most 300 */
  tAutoU8 reserved2[4];  /* 1089 */
} tAutoTarCloseSession;

/* The processing-time query: no tariff header; answered at once (arOk). */
typedef struct tAutoTarProcessingTime {
  tAutoU32 size;         /* 0: 20 */
  tAutoI32 dbIndex;      /* 4 */
  tAutoI32 milliseconds; /* 8: the host writes the tariff service's mean processing time */
  tAutoU8 reserved[8];   /* 12 */
} tAutoTarProcessingTime;

#pragma pack(pop)

/* ---- The size of each record. */
enum tAutoRecordSize {
  rsScenarioEntry = 262,
  rsPerformanceInfo = 8,
  rsLineRecord = 77,
  rsLogRecord = 277,
  rsParameterQuery = 16,
  rsRedirectRecord = 50, /* the fixed part */
  rsConfirmRedirectRecord = 9,
  rsRedirectListEntry = 12,
  rsRedirectListEvent = 8, /* the fixed part */
  rsDebugDataMin = 5,      /* the size field and the zero */
  rsDebugDataMax = 2052,
  rsTimerRecord = 13,
  rsTimerEvent = 12,
  rsMakeCallRecord = 172,
  rsQueueRecord = 12,
  rsLineEvent = 13,
  rsCallDetectedEvent = 155,
  rsDigitEvent = 17,
  rsAonEvent = 45,
  rsNodeErrorEvent = 12,
  rsTarHeader = 48,
  rsTarOpenSession = 271,
  rsTarAuthorize = 311,
  rsTarAccountInfo = 109,
  rsTarConvertNumber = 401,
  rsTarCreateMTRService = 1328,
  rsTarStartService = 1194,
  rsTarFixService = 1146,
  rsTarCloseService = 1270,
  rsTarCloseSession = 1093,
  rsTarProcessingTime = 20
};

AUTO_CHECK(ScenarioEntry, sizeof(tAutoScenarioEntry) == rsScenarioEntry);
AUTO_CHECK(PerformanceInfo, sizeof(tAutoPerformanceInfo) == rsPerformanceInfo);
AUTO_CHECK(LineRecord, sizeof(tAutoLineRecord) == rsLineRecord);
AUTO_CHECK(LogRecord, sizeof(tAutoLogRecord) == rsLogRecord);
AUTO_CHECK(ParameterQuery, sizeof(tAutoParameterQuery) == rsParameterQuery);
AUTO_CHECK(RedirectRecord, sizeof(tAutoRedirectRecord) == rsRedirectRecord);
AUTO_CHECK(ConfirmRedirectRecord, sizeof(tAutoConfirmRedirectRecord) == rsConfirmRedirectRecord);
AUTO_CHECK(RedirectListEntry, sizeof(tAutoRedirectListEntry) == rsRedirectListEntry);
AUTO_CHECK(RedirectListEvent, sizeof(tAutoRedirectListEvent) == rsRedirectListEvent);
AUTO_CHECK(DebugDataRecord, sizeof(tAutoDebugDataRecord) == rsDebugDataMin);
AUTO_CHECK(TimerRecord, sizeof(tAutoTimerRecord) == rsTimerRecord);
AUTO_CHECK(TimerEvent, sizeof(tAutoTimerEvent) == rsTimerEvent);
AUTO_CHECK(MakeCallRecord, sizeof(tAutoMakeCallRecord) == rsMakeCallRecord);
AUTO_CHECK(QueueRecord, sizeof(tAutoQueueRecord) == rsQueueRecord);
AUTO_CHECK(LineEvent, sizeof(tAutoLineEvent) == rsLineEvent);
AUTO_CHECK(CallDetectedEvent, sizeof(tAutoCallDetectedEvent) == rsCallDetectedEvent);
AUTO_CHECK(DigitEvent, sizeof(tAutoDigitEvent) == rsDigitEvent);
AUTO_CHECK(AonEvent, sizeof(tAutoAonEvent) == rsAonEvent);
AUTO_CHECK(NodeErrorEvent, sizeof(tAutoNodeErrorEvent) == rsNodeErrorEvent);
AUTO_CHECK(TarHeader, sizeof(tAutoTarHeader) == rsTarHeader);
AUTO_CHECK(TarOpenSession, sizeof(tAutoTarOpenSession) == rsTarOpenSession);
AUTO_CHECK(TarAuthorize, sizeof(tAutoTarAuthorize) == rsTarAuthorize);
AUTO_CHECK(TarAccountInfo, sizeof(tAutoTarAccountInfo) == rsTarAccountInfo);
AUTO_CHECK(TarConvertNumber, sizeof(tAutoTarConvertNumber) == rsTarConvertNumber);
AUTO_CHECK(TarCreateMTRService, sizeof(tAutoTarCreateMTRService) == rsTarCreateMTRService);
AUTO_CHECK(TarStartService, sizeof(tAutoTarStartService) == rsTarStartService);
AUTO_CHECK(TarFixService, sizeof(tAutoTarFixService) == rsTarFixService);
AUTO_CHECK(TarCloseService, sizeof(tAutoTarCloseService) == rsTarCloseService);
AUTO_CHECK(TarCloseSession, sizeof(tAutoTarCloseSession) == rsTarCloseSession);
AUTO_CHECK(TarProcessingTime, sizeof(tAutoTarProcessingTime) == rsTarProcessingTime);

/* ---- The callback: the host passes it at session open; every command of
 * the session comes through it, synchronously. errOut may be null, and
 * need not be 4-aligned. */
typedef tAutoI32(AUTO_STDCALL* tAutoHostCallback)(tAutoU32 sessionHandle, tAutoI32 sessionNumber, tAutoI32 commandCode,
                                                  void* record, tAutoI32 msgContext, tAutoI32 msgTag, tAutoI32* errOut);

/* ---- The ten exports. Every errOut may be null. */
void AUTO_STDCALL autoInitialize(void);
void AUTO_STDCALL autoFinalize(void);
tAutoI32 AUTO_STDCALL autoEnumScenarios(void* entries, tAutoU32* count, tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoGetScenarioDefaults(const char* scenarioName, char* buffer, tAutoU32* size, tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoGetScenarioDebugData(const char* scenarioName, char* buffer, tAutoU32* size,
                                               tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoGetPerformanceInfo(void* record, tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoOpenSession(tAutoU32* session, tAutoI32 sessionNumber, const char* scenarioName,
                                      const char* params, tAutoHostCallback callback, tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoOpenSessionEx(tAutoU32* session, tAutoI32 sessionNumber, const char* scenarioName,
                                        const char* params, tAutoHostCallback callback, tAutoI32 reserved,
                                        tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoProcessMessage(tAutoI32 sessionNumber, tAutoI32 messageCode, void* record, tAutoI32 context,
                                         tAutoI32 tag, tAutoI32* errOut);
tAutoI32 AUTO_STDCALL autoGetSessionInfo(tAutoI32 sessionNumber, char* buffer, tAutoI32* size, tAutoI32* errOut);

/* The same as pointer types, for a host that loads the DLL and looks the
 * exports up by name or ordinal. */
typedef void(AUTO_STDCALL* tAutoInitializeProc)(void);
typedef void(AUTO_STDCALL* tAutoFinalizeProc)(void);
typedef tAutoI32(AUTO_STDCALL* tAutoEnumScenariosProc)(void* entries, tAutoU32* count, tAutoI32* errOut);
typedef tAutoI32(AUTO_STDCALL* tAutoGetScenarioTextProc)(const char* scenarioName, char* buffer, tAutoU32* size,
                                                         tAutoI32* errOut); /* defaults and debug data */
typedef tAutoI32(AUTO_STDCALL* tAutoGetPerformanceInfoProc)(void* record, tAutoI32* errOut);
typedef tAutoI32(AUTO_STDCALL* tAutoOpenSessionProc)(tAutoU32* session, tAutoI32 sessionNumber,
                                                     const char* scenarioName, const char* params,
                                                     tAutoHostCallback callback, tAutoI32* errOut);
typedef tAutoI32(AUTO_STDCALL* tAutoOpenSessionExProc)(tAutoU32* session, tAutoI32 sessionNumber,
                                                       const char* scenarioName, const char* params,
                                                       tAutoHostCallback callback, tAutoI32 reserved, tAutoI32* errOut);
typedef tAutoI32(AUTO_STDCALL* tAutoProcessMessageProc)(tAutoI32 sessionNumber, tAutoI32 messageCode, void* record,
                                                        tAutoI32 context, tAutoI32 tag, tAutoI32* errOut);
typedef tAutoI32(AUTO_STDCALL* tAutoGetSessionInfoProc)(tAutoI32 sessionNumber, char* buffer, tAutoI32* size,
                                                        tAutoI32* errOut);

#ifdef __cplusplus
}
#endif

#endif /* PINCALL_H */
