// Every command of the system, timer, line, queue and auxiliary families as
// the host receives it, byte for byte, and what the session reads back.
#include <cstring>

#include "itCommon.h"
#include "itRecordImage.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// Both texts are longer than the fields they are sent in, 70 characters against 63 or 64 and 300
// against 260, so the rows that use them check where the text is cut.
const std::string k70(70, '7');
const std::string k300(300, 'L');

// The rows below fill this struct by position, so a new field belongs at the end, with a default;
// anywhere else it would shift the values of the existing rows.
struct CommandCase {
  const char* what;
  // For example, R{6, {5, 6}} runs operation 6 with 5 and 6, which the disconnect_two row then
  // expects at offsets 4 and 8 of the record.
  ProbeRun run;
  int32_t code;
  // The full record size, tail included: line20_tail has 28 fixed bytes and the 5 of "tail!", so
  // 33. Two values are special: 0 means that the call is refused before anything is sent, and
  // 0xFFFFFFFF that the command goes out without a record.
  uint32_t size;
  std::vector<Field> fields;
  // Offset and length of bytes left out of the comparison because a row can't foretell them. The
  // host_parameter row skips the four bytes at 8, which hold a buffer address.
  std::vector<Skip> skip = {};
  // The host's side: fields it writes into the record, and what it answers.
  std::vector<Field> answerFields = {};
  // A row may combine a failure here with answerFields, which tells apart the calls that copy a
  // value back regardless from those that copy it on success. The timer id 42 comes back although
  // the host fails, while a refused queue place does not.
  int32_t answerResult = kOk;
  int32_t answerError = kErrNone;
  // What the session made of it.
  int32_t result = kOk;
  // Usually the host's error handed on. With kUntouched the row claims that the call leaves the
  // caller's error variable as it was, as write_log does.
  int32_t error = kErrNone;
  // In line0C the host writes 99 at offset 4. With flag 0 the run gives back 99, with flag 1 it
  // keeps the 7 that was passed in.
  int32_t out1 = 0;  // the run's first out value (initially the 8th argument)
  // The make-call rows use this for the value the host writes at offset 20. In the pending row 33
  // must arrive here even though the result is kPending.
  int32_t out2 = 0;
};

class Commands : public PluginTest, public ::testing::WithParamInterface<CommandCase> {};

// The item list in a play record has a fixed 32 words, with 0xFFFF in the unused places. That
// makes 64 bytes from offset 12 to 75, directly before the byte at 76.
std::vector<uint16_t> VoiceItems(std::vector<uint16_t> first) {
  first.resize(32, 0xFFFF);
  return first;
}
// The words are copied as they lie in memory, so the expected bytes follow the byte order of the
// machine that runs the tests.
Field ItemsAt(std::size_t off, const std::vector<uint16_t>& items) {
  Field f{off, std::vector<uint8_t>(items.size() * 2)};
  std::memcpy(f.bytes.data(), items.data(), f.bytes.size());
  return f;
}

// Each row makes one trip: the probe runs the operation, the answer function plays the host, and
// the result record and the sent command are then compared with the row. The session's view is
// checked first, as it also applies to rows that send nothing.
TEST_P(Commands, ReachTheHostAsTabled) {
  const CommandCase& c = GetParam();
  OpenProbe(1);
  rec.SetAnswer([&](const Command& cmd, void* record, int32_t* errOut) {
    // Other commands get a plain success and an untouched record, so a row's answer can't disturb
    // anything else the session sends meanwhile.
    if (cmd.code != c.code) return kOk;
    // The fields are written whatever answerResult says. A session that copies a value back after
    // a failure, or fails to, is therefore noticed.
    for (const auto& f : c.answerFields)
      std::memcpy(static_cast<char*>(record) + f.offset, f.bytes.data(), f.bytes.size());
    // The pointer may be null, for calls that want no error. For make-call it points into the
    // record itself, at offset 16, so this write must stay within four bytes to spare the value at
    // 20.
    if (errOut) std::memcpy(errOut, &c.answerError, 4);
    return c.answerResult;
  });
  std::vector<Command> sent;
  const auto res = RunOp(1, c.run, &sent);
  // The recorder is one shared instance, and the ASSERT lines below can leave the function early.
  // Taking the answer out first keeps it from reaching the next test.
  rec.SetAnswer(nullptr);
  // The reads below take fixed offsets from this buffer, so its size has to be certain before
  // them.
  ASSERT_EQ(res.size(), 48u);
  EXPECT_EQ(I32(res.data(), kResResult), c.result);
  EXPECT_EQ(I32(res.data(), kResError), c.error);
  EXPECT_EQ(I32(res.data(), kResOut1), c.out1);
  EXPECT_EQ(I32(res.data(), kResOut2), c.out2);
  // A size of 0 stands for calls stopped in the session, such as a play with an empty list. The
  // error was checked above; what remains is that the host saw no command.
  if (c.size == 0) {
    EXPECT_TRUE(sent.empty()) << "nothing may be sent";
    return;
  }
  ASSERT_EQ(sent.size(), 1u);
  const Command& cmd = sent[0];
  EXPECT_EQ(cmd.code, c.code);
  EXPECT_EQ(cmd.context, 1234) << "the message context travels with the command";
  // This is the value of kNoRecord, defined further down; the two have to stay equal.
  if (c.size == 0xFFFFFFFF) {
    EXPECT_FALSE(cmd.hadRecord);
    return;
  }
  ASSERT_TRUE(cmd.hadRecord);
  // The whole record is compared, not just the listed fields. Bytes a row does not mention come
  // from Image, so a stray write between two fields fails the row too.
  EXPECT_EQ(Diff(Image(c.size, c.fields), cmd.record, c.skip), "");
}

using R = ProbeRun;
constexpr uint32_t kNoRecord = 0xFFFFFFFF;
// Passed as the eighth argument, it is where the out value starts. The host writes 3 or 2 in the
// rows that use it, so finding 555 afterwards proves that nothing was copied.
constexpr int32_t kKeep = 555;
// The probe's error value before a call, and the out value's start when a copy must not happen.
constexpr int32_t kUntouched = -12345;

// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Line, Commands,
    ::testing::Values(
        CommandCase{"release", R{2, {5}}, 0x20030001, 77, {I32At(4, 5)}},
        CommandCase{"answer", R{3, {5}}, 0x20030002, 77, {I32At(4, 5)}},
        CommandCase{"hold", R{4, {-1}}, 0x20030003, 77, {I32At(4, -1)}},
        CommandCase{"disconnect", R{5, {5}}, 0x20030005, 77, {I32At(4, 5)}},
        CommandCase{"disconnect_two", R{6, {5, 6}}, 0x20030005, 77, {I32At(4, 5), I32At(8, 6)}},
        CommandCase{"line08", R{7, {5}}, 0x20030008, 77, {I32At(4, 5)}},
        CommandCase{"line08_value", R{8, {5, 9}}, 0x20030008, 77, {I32At(4, 5), I32At(8, 9)}},
        CommandCase{"connect", R{14, {5, 6}}, 0x20030007, 77, {I32At(4, 5), I32At(8, 6)}},
        CommandCase{"transit", R{24, {5, 6}}, 0x2003000B, 77, {I32At(4, 5), I32At(8, 6)}},
        CommandCase{"play_hex_item", R{9, {5, 1}, "$0002"}, 0x20030004, 77,
                    {I32At(4, 5), ItemsAt(12, VoiceItems({2})), U8At(76, 1)}},
        CommandCase{"play_skips_words", R{9, {5, 2}, "15,abc,16"}, 0x20030004, 77,
                    {I32At(4, 5), ItemsAt(12, VoiceItems({15, 16})), U8At(76, 2)}},
        CommandCase{"play_empty_list", R{9, {5, 0}, ""}, 0, 0, {}, {}, {}, kOk, kErrNone, kFailed, kErrBadSize},
        CommandCase{"play_no_list", R{9, {5, 0, 1}}, 0, 0, {}, {}, {}, kOk, kErrNone, kFailed, kErrBadSize},
        CommandCase{"line20_tail", R{10, {5, 1}, "tail!"}, 0x20030020, 33,
                    {I32At(4, 5), I32At(12, 1), I32At(16, 28), I32At(20, 5), BytesAt(28, "tail!")}},
        CommandCase{"line14_result_copied_on_failure", R{11, {5, 6, 1}}, 0x20030014, 17,
                    {I32At(4, 5), I32At(12, 6), U8At(16, 1)}, {}, {I32At(8, 77)}, kFailed, 0x99, kFailed, 0x99, 77},
        CommandCase{"line0A_text_cut_at_64", R{15, {5, 1, 2}, k70}, 0x2003000A, 85,
                    {I32At(4, 5), I32At(8, 1), I32At(12, 2), TextAt(16, k70.substr(0, 64))}},
        CommandCase{"line0E", R{16, {5}, k70}, 0x2003000E, 85, {I32At(4, 5), TextAt(16, k70.substr(0, 64))}},
        CommandCase{"line0D", R{17, {5, 3}, "abc"}, 0x2003000D, 81, {I32At(4, 5), I32At(8, 3), TextAt(12, "abc")}},
        CommandCase{"line1E_result_copied", R{18, {1, 2, 3}}, 0x2003001E, 20, {I32At(8, 1), I32At(12, 2), I32At(16, 3)},
                    {}, {I32At(4, -8)}, kOk, kErrNone, kOk, kErrNone, -8},
        CommandCase{"line1F", R{19, {7}}, 0x2003001F, 20, {I32At(4, 7)}},
        CommandCase{"line0C_id_back_when_flag_0", R{20, {7, 0, 3, 1, 2, 3}}, 0x2003000C, 29,
                    {I32At(4, 7), I32At(9, 3), I32At(13, 17), I32At(17, 1), I32At(21, 2), I32At(25, 3)}, {},
                    {I32At(4, 99)}, kOk, kErrNone, kOk, kErrNone, 99},
        CommandCase{"line0C_id_kept_when_flag_1", R{20, {7, 1, 0}}, 0x2003000C, 17,
                    {I32At(4, 7), U8At(8, 1), I32At(13, 17)}, {}, {I32At(4, 99)}, kOk, kErrNone, kOk, kErrNone, 7},
        CommandCase{"line13", R{21, {1, 2, 3, 1}, k70, "two"}, 0x20030013, 163,
                    {I32At(4, 2), I32At(8, 3), TextAt(12, k70.substr(0, 63)), U8At(81, 1), TextAt(82, "two"),
                     I32At(151, 1), I32At(155, 163)}}),
    [](const auto& row) { return std::string(row.param.what); });
// clang-format on

// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MakeCall, Commands,
    ::testing::Values(
        // The host's error pointer is the record's error field; a pending
        // answer still hands back what the host wrote.
        CommandCase{"long_form_pending", R{13, {5, -1, 2, 3, 1, 0, 1}, k70, "second"}, 0x20030006, 172,
                    {I32At(4, 5), I32At(8, 1), I32At(20, -1), I32At(24, 2), I32At(28, 3), TextAt(32, k70.substr(0, 63)),
                     U8At(101, 1), TextAt(103, "second")},
                    {}, {I32At(20, 33)}, kPending, 0x4000033, kPending, 0x4000033, 0, 33},
        CommandCase{"short_form", R{12, {5, -1, 0, 0, 1, 0, 1}, "123"}, 0x20030006, 172,
                    {I32At(4, 5), I32At(8, 1), I32At(20, -1), TextAt(32, "123"), U8At(101, 1)}, {}, {I32At(20, 8)},
                    kOk, kErrNone, kOk, kErrNone, 0, 8}),
    [](const auto& row) { return std::string(row.param.what); });
// clang-format on

// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TimersAndQueue, Commands,
    ::testing::Values(
        CommandCase{"set_timer_id_copied_on_failure", R{22, {1000, 1}}, 0x20020001, 13, {U8At(4, 1), I32At(5, 1000)},
                    {}, {I32At(9, 42)}, kFailed, 5, kFailed, 5, 42},
        CommandCase{"kill_timer", R{23, {42}}, 0x20020002, 13, {I32At(9, 42)}},
        CommandCase{"queue_enter_place", R{25, {17, 1}}, 0x20050001, 12, {I32At(4, 17)}, {}, {I32At(8, 3)}, kOk,
                    kErrNone, kOk, kErrNone, 3},
        CommandCase{"queue_enter_refused_keeps_place", R{25, {17, 1, 0, 0, 0, 0, 0, kKeep}}, 0x20050001, 12,
                    {I32At(4, 17)}, {}, {I32At(8, 3)}, kFailed, 0x7000008, kFailed, 0x7000008, kKeep},
        CommandCase{"queue_get_place", R{26, {17}}, 0x20050002, 12, {I32At(4, 17)}, {}, {I32At(8, 2)}, kOk, kErrNone,
                    kOk, kErrNone, 2},
        CommandCase{"queue_leave_without_pointer", R{27, {17, 0, 0, 0, 0, 0, 0, kKeep}}, 0x20050003, 12, {I32At(4, 17)},
                    {}, {I32At(8, 2)}, kOk, kErrNone, kOk, kErrNone, kKeep}),
    [](const auto& row) { return std::string(row.param.what); });
// clang-format on

// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SystemAndAux, Commands,
    ::testing::Values(
        CommandCase{"write_log_cut_at_260", R{1, {}, k300.substr(0, 255), k300.substr(255)}, 0x20010003, 277,
                    {TextAt(12, k300.substr(0, 260))}, {{4, 8}}, {}, kOk, kErrNone, kOk, kUntouched},
        CommandCase{"request_redirect_list", R{32}, 0x20010005, kNoRecord, {}},
        CommandCase{"confirm_redirect", R{34, {1, 0x01020304}}, 0x20010007, 9, {U8At(4, 1), I32At(5, 0x01020304)}},
        CommandCase{"system08_sent_unchanged", R{35, {20}}, 0x20010008, 20, {BytesAt(4, std::string(16, '\x5C'))}},
        CommandCase{"system08_too_short", R{35, {19}}, 0, 0, {}, {}, {}, kOk, kErrNone, kFailed, kErrBadSize},
        CommandCase{"named_data_empty", R{36, {}, "name"}, 0x2001000A, 77, {TextAt(4, "name"), I32At(73, 77)}},
        CommandCase{"named_data_text", R{36, {}, std::string(70, 'n'), "abc"}, 0x2001000A, 80,
                    {TextAt(4, std::string(60, 'n')), I32At(69, 3), I32At(73, 77), BytesAt(77, "abc")}},
        CommandCase{"named_data_pointer", R{37, {2}, "n", "xyz"}, 0x2001000A, 79,
                    {TextAt(4, "n"), I32At(69, 2), I32At(73, 77), BytesAt(77, "xy")}},
        CommandCase{"aux1", R{28, {1, 2}, std::string(300, 'a')}, 0x20060001, 272,
                    {I32At(4, 1), TextAt(8, std::string(255, 'a')), I32At(268, 2)}},
        CommandCase{"aux2", R{29, {1, 2}}, 0x20060002, 12, {I32At(4, 1), I32At(8, 2)}},
        CommandCase{"aux3", R{30, {1, 2}, "t"}, 0x20060003, 272, {I32At(4, 1), TextAt(8, "t"), I32At(268, 2)}},
        CommandCase{"aux4", R{31, {1, 2}}, 0x20060004, 12, {I32At(4, 1), I32At(8, 2)}},
        // The host writes the value into the buffer the record points at.
        CommandCase{"host_parameter", R{38, {9, 4}}, 0x20010004, 16, {I32At(4, 9), I32At(12, 4)}, {{8, 4}}, {}, kOk,
                    kErrNone, kOk, kErrNone, 0, 4}),
    [](const auto& row) { return std::string(row.param.what); });
// clang-format on

// Commands carry the message context and tag of the message being handled.
TEST_F(PluginTest, CommandsCarryTheMessageContextAndTimersTagZero) {
  OpenProbe(1);
  std::vector<Command> sent;
  RunOp(1, ProbeRun{2, {5}}, &sent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].context, 1234);
  // Context and tag have different values, so a mix-up of the two would show here.
  EXPECT_EQ(sent[0].tag, 5678);
  // Emptied so that the size check below counts the timer command alone.
  sent.clear();
  RunOp(1, ProbeRun{22, {100, 0}}, &sent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].context, 1234);
  EXPECT_EQ(sent[0].tag, 0) << "SetTimer passes 0, not the tag";
}

TEST_F(PluginTest, MakeCallErrorFieldIsTheCallbacksErrorPointer) {
  OpenProbe(1);
  std::vector<Command> sent;
  RunOp(1, ProbeRun{13, {5, -1}, "1", "2"}, &sent);
  ASSERT_EQ(sent.size(), 1u);
  // The error pointer given to the host lies 16 bytes into the record, so the host's error lands
  // in the record that carries the call.
  EXPECT_EQ(sent[0].errOffset, 16);
}

TEST_F(PluginTest, HostParameterValueLandsInTheCallersBuffer) {
  OpenProbe(1);
  rec.SetAnswer([](const Command& command, void* record, int32_t*) {
    if (command.code != cmd::kParameter) return kOk;
    // The record keeps the address in the four bytes at 8, directly before the length at 12.
    // Reading it with U32 therefore relies on addresses that fit in 32 bits.
    uintptr_t buffer = U32(record, 8);
    // Four different bytes, so a partial copy or a wrong byte order can't pass for the right
    // value.
    const int32_t value = 0x0A0B0C0D;
    std::memcpy(reinterpret_cast<void*>(buffer), &value, 4);
    return kOk;
  });
  const auto res = RunOp(1, ProbeRun{38, {9, 4}});
  rec.SetAnswer(nullptr);
  EXPECT_EQ(I32(res.data(), kResOut1), 0x0A0B0C0D);
}

TEST_F(PluginTest, RedirectCarriesTheTransferTextAsItsTail) {
  // The part before the dot selects the section and is dropped from the text: System.Line=7
  // travels as Line=7 inside System.
  OpenProbe(1, "System.Line=7\r\nUser.Name=Ann");
  std::vector<Command> sent;
  // The arguments are spread over the record: 5 goes to offset 12, 3 and 4 to 38 and 42, 77 to 24,
  // and the flags 0 and 1 to 28 and 29. The two halves of the wide value differ, so a cut or
  // swapped half would be seen at 16.
  RunOp(1, ProbeRun{33, {5, 3, 4, 77, 0, 1}, "", "", 0x0000000500000009LL}, &sent);
  ASSERT_EQ(sent.size(), 1u);
  // System: Line=7 -> 4C696E653D37; User: Name=Ann -> 4E616D653D416E6E
  const std::string tail = "System=4C696E653D37,InCall=,OutCall=,User=4E616D653D416E6E,Tar=";
  // The tail has 63 characters and no terminator, which makes 50 + 63 = 113 bytes. Sections
  // without values keep their name and equals sign, so they count as well.
  const uint32_t size = 50 + static_cast<uint32_t>(tail.size());
  // Offset 4 says where the tail starts and offset 8 how long it is. Both must agree with the
  // record size, or the receiver would read the wrong bytes.
  EXPECT_EQ(Diff(Image(size, {I32At(4, 50), I32At(8, static_cast<int32_t>(tail.size())), I32At(12, 5),
                              I64At(16, 0x0000000500000009LL), I32At(24, 77), U8At(28, 0), U8At(29, 1), I32At(30, -1),
                              I32At(34, -1), I32At(38, 3), I32At(42, 4), BytesAt(50, tail)}),
                 sent[0].record, {}),
            "");
}

}  // namespace
}  // namespace it
