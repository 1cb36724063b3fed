// What a caller hears from the sample voice file: numbers, money, durations,
// dates and phone numbers, checked as words.
#include "voiceFixture.h"

using namespace voicetest;

namespace {

// One row: the phrase to expand and the words a caller should hear. Empty words mean that the
// phrase must stay silent.
struct Spoken {
  std::string phrase;
  std::string value;  // bound to %V
  std::string words;
};

// The parameter comes in through WithParamInterface because the fixture is itself a test class,
// which the TEST_F cases further down use without parameters.
class RussianSpeech : public SampleVoices, public ::testing::WithParamInterface<Spoken> {};

TEST_P(RussianSpeech, SaysTheWords) {
  // Language 1 is the Russian one of the sample file and 2 the English one. It has to be chosen
  // before the phrase is expanded, since it decides which sections are read.
  Use(1);
  tParamList vars;
  vars.SetValue("V", GetParam().value);
  // Currency codes come from variables: a literal number would be rebased.
  vars.SetValue("RUB", "643");
  vars.SetValue("USD", "840");
  EXPECT_EQ(Say(GetParam().phrase, vars), GetParam().words) << GetParam().phrase << " of " << GetParam().value;
}

const char* kNumber = "NUMBER(AMOUNT,%V)";
const char* kRoubles = "CURRENCY(AMOUNT,%RUB,%V)";
const char* kDuration = "DURATION(%V)";

// A number is spoken in groups: 1234567 is 1 million, 234 thousand and 567, and each unit word
// follows the plural form of its own count. Thousands are feminine in Russian, so 1002 starts with
// "одна" and 2000 with "две", while millions stay masculine. The argument f asks for the feminine
// form of the number itself. A negative value or one that is not a number is silent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RussianSpeech,
    ::testing::Values(
        Spoken{kNumber, "0", UTF8("ноль")}, Spoken{kNumber, "1", UTF8("один")}, Spoken{kNumber, "2", UTF8("два")},
        Spoken{kNumber, "5", UTF8("пять")}, Spoken{kNumber, "11", UTF8("одиннадцать")},
        Spoken{kNumber, "21", UTF8("двадцать один")}, Spoken{kNumber, "100", UTF8("сто")},
        Spoken{kNumber, "115", UTF8("сто пятнадцать")}, Spoken{kNumber, "200", UTF8("двести")},
        Spoken{kNumber, "1002", UTF8("одна тысяча два")}, Spoken{kNumber, "2000", UTF8("две тысячи")},
        Spoken{kNumber, "5000", UTF8("пять тысяч")}, Spoken{kNumber, "21000", UTF8("двадцать одна тысяча")},
        Spoken{kNumber, "1000000", UTF8("один миллион")}, Spoken{kNumber, "2000000", UTF8("два миллиона")},
        Spoken{kNumber, "1234567", UTF8("один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь")},
        // 65535 is a number like any other for the caller.
        Spoken{kNumber, "65535", UTF8("шестьдесят пять тысяч пятьсот тридцать пять")},
        Spoken{kNumber, "65534", UTF8("шестьдесят пять тысяч пятьсот тридцать четыре")}, Spoken{kNumber, "-5", ""},
        Spoken{kNumber, "x", ""},
        // The thousands of millions are lost; a count of 0 millions is spoken.
        Spoken{"NUMBER(AMOUNT,%V,f)", "2", UTF8("две")}));

// The sum is split at the point and each side gets its own unit word: 21.01 is 21 roubles and 1
// kopeck, both singular. A zero side is left out, so 3.00 has no kopecks and 0.50 no roubles, but
// 0.00 still says zero roubles. The sign is not spoken: -12.50 sounds like 12.50.
INSTANTIATE_TEST_SUITE_P(
    Money, RussianSpeech,
    ::testing::Values(Spoken{kRoubles, "21.01", UTF8("двадцать один рубль одна копейка")},
                      Spoken{kRoubles, "3.00", UTF8("три рубля")}, Spoken{kRoubles, "0.50", UTF8("пятьдесят копеек")},
                      Spoken{kRoubles, "12.50", UTF8("двенадцать рублей пятьдесят копеек")},
                      Spoken{kRoubles, "-12.50", UTF8("двенадцать рублей пятьдесят копеек")},
                      Spoken{kRoubles, "65535.00", UTF8("шестьдесят пять тысяч пятьсот тридцать пять рублей")},
                      Spoken{kRoubles, "2.22", UTF8("два рубля двадцать две копейки")},
                      Spoken{kRoubles, "0.00", UTF8("ноль рублей")}, Spoken{kRoubles, "12", UTF8("двенадцать рублей")},
                      Spoken{"CURRENCY(AMOUNT,%USD,%V)", "101.05", UTF8("сто один доллар пять центов")},
                      // A kind without its number section speaks nothing.
                      Spoken{"CURRENCY(TOTAL,%RUB,%V)", "0.00", ""},
                      // A plain integer written in the phrase is rebased and no longer a real number.
                      Spoken{"CURRENCY(AMOUNT,%RUB,12)", "", ""},
                      // A literal currency code is rebased: the unit word is not found.
                      Spoken{"CURRENCY(AMOUNT,643,%V)", "12.00", UTF8("двенадцать")}));

// The seconds are split into hours, minutes and the rest, and zero parts are left out: 3725 = 3600
// + 2 * 60 + 5, while 3600 is one hour and nothing more. 65535 gives 18 hours (64800), 12 minutes
// (720) and 15 seconds. Only a duration of 0 speaks a zero. Hours are masculine, minutes and
// seconds feminine, hence "два часа" but "две минуты".
INSTANTIATE_TEST_SUITE_P(
    Durations, RussianSpeech,
    ::testing::Values(Spoken{kDuration, "0", UTF8("ноль секунд")}, Spoken{kDuration, "60", UTF8("одна минута")},
                      Spoken{kDuration, "3600", UTF8("один час")},
                      Spoken{kDuration, "3725", UTF8("один час две минуты пять секунд")},
                      Spoken{kDuration, "65535", UTF8("восемнадцать часов двенадцать минут пятнадцать секунд")},
                      Spoken{kDuration, "7322", UTF8("два часа две минуты две секунды")}));

// 2026-12-21 14:05:00 is day 46377 after 1899-12-30.
INSTANTIATE_TEST_SUITE_P(
    Dates, RussianSpeech,
    ::testing::Values(Spoken{"DATE(ORDINAL,DDMM,%V)", "46377.5868055556", UTF8("двадцать первое декабря")},
                      Spoken{"DATE(ORDINAL,DDMMYYYY,%V)", "46357.0", UTF8("первое декабря")},
                      Spoken{"DATE(AMOUNT,HHNN,%V)", "46377.5868055556", UTF8("четырнадцать часов пять минут")},
                      Spoken{"DATE(AMOUNT,HHNN,%V)", "0.5", UTF8("двенадцать часов ноль минут")},
                      Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "30.01.2027", UTF8("тридцатое января")},
                      Spoken{"DATE(ORDINAL,DDMM,%V)", "not a date", ""},
                      // Before 1899-12-30 the integer part counts back and the
                      // fraction, without its sign, is the time of day.
                      Spoken{"DATE(ORDINAL,DDMM,%V)", "-1.25", UTF8("двадцать девятое декабря")},
                      Spoken{"DATE(AMOUNT,HHNN,%V)", "-1.25", UTF8("шесть часов ноль минут")},
                      Spoken{"DATE(ORDINAL,DDMM,%V)", "-0.5", UTF8("тридцатое декабря")},
                      Spoken{"DATE(AMOUNT,HHNN,%V)", "-0.5", UTF8("двенадцать часов ноль минут")},
                      Spoken{"DATE(ORDINAL,DDMM,%V)", "-2", UTF8("двадцать восьмое декабря")},
                      Spoken{"DATE(AMOUNT,HHNN,%V)", "-2", UTF8("ноль часов ноль минут")},
                      Spoken{"DATE(AMOUNT,HHNN,%V,,T)", "\"29.12.1899 06:00:00\"", UTF8("шесть часов ноль минут")},
                      Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "\"29.12.1899 06:00:00\"", UTF8("двадцать девятое декабря")}));

// Values beyond what their integers hold: each has its answer, and none is
// undefined behaviour (the sanitizer build runs these).
INSTANTIATE_TEST_SUITE_P(
    ExtremeValues, RussianSpeech,
    ::testing::Values(
        // The calendar runs from 1 January 100 to 31 December 9999; beyond it a
        // date speaks nothing, like a value that does not read.
        Spoken{"DATE(ORDINAL,DDMM,%V)", "2958465.5", UTF8("тридцать первое декабря")},
        Spoken{"DATE(ORDINAL,DDMM,%V)", "-657434.5", UTF8("первое января")},
        Spoken{"DATE(ORDINAL,DDMM,%V)", "2958466.0", ""}, Spoken{"DATE(ORDINAL,DDMM,%V)", "-657435.0", ""},
        Spoken{"DATE(ORDINAL,DDMM,%V)", "1e18", ""}, Spoken{"DATE(AMOUNT,HHNN,%V)", "-1e18", ""},
        Spoken{"DATE(ORDINAL,DDMM,%V)", "1.7e308", ""}, Spoken{"DATE(ORDINAL,DDMM,%V)", "1e999", ""},
        Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "31.12.9999", UTF8("тридцать первое декабря")},
        Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "01.01.10000", ""},
        Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "01.01.99999999999999", ""},
        // A text that does not read is 30 December 1899.
        Spoken{"DATE(ORDINAL,DDMM,%V,,T)", "99999999999.01.2027", UTF8("тридцатое декабря")},
        Spoken{kNumber, "2147483647",
               UTF8("сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь")},
        Spoken{kNumber, "-2147483648", ""}, Spoken{kNumber, "2147483648", ""},
        Spoken{kDuration, "2147483647",
               UTF8("пятьсот девяносто шесть тысяч пятьсот двадцать три часа четырнадцать минут семь секунд")},
        Spoken{kDuration, "2147483648", ""},
        // Units beyond the 32-bit range are a sum that cannot be spoken.
        Spoken{kRoubles, "99999999999.50", ""}, Spoken{kRoubles, "12.99999999999", ""},
        Spoken{kRoubles, "-2147483648.00", ""},
        Spoken{kRoubles, "2147483647.00",
               UTF8("сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь рублей")},
        Spoken{kRoubles, "1e999", ""}));

// Digits are spoken one by one, not as a number. A plus sign silences the whole phrase instead of
// being skipped, and so does an empty value.
INSTANTIATE_TEST_SUITE_P(Phones, RussianSpeech,
                         ::testing::Values(Spoken{"PHONE(%V)", "8495", UTF8("восемь четыре девять пять")},
                                           Spoken{"PHONE(%V)", "+7495", ""}, Spoken{"PHONE(%V)", "", ""}));

TEST_F(SampleVoices, EnglishUsesItsOwnRecordings) {
  // The phrases are the same as in the Russian cases; only the selected language differs, so the
  // other words must come from the sections and recordings of language 2.
  Use(2);
  tParamList vars;
  vars.SetValue("V", "115");
  EXPECT_EQ(Say("NUMBER(AMOUNT,%V)", vars), "one hundred fifteen");
  // Setting V again replaces its value, so one list serves all the phrases of this test.
  vars.SetValue("V", "2021");
  EXPECT_EQ(Say("NUMBER(AMOUNT,%V)", vars), "two thousand twenty one");
  vars.SetValue("V", "12.50");
  vars.SetValue("USD", "840");
  EXPECT_EQ(Say("CURRENCY(AMOUNT,%USD,%V)", vars), "twelve dollars fifty cents");
  vars.SetValue("V", "3725");
  EXPECT_EQ(Say("DURATION(%V)", vars), "one hour two minutes five seconds");
}

TEST_F(SampleVoices, AccountAnnouncement) {
  Use(1);
  tParamList vars;
  // The names hold a point, which a variable in a phrase may contain, so they are set here in
  // full.
  vars.SetValue("ACCOUNT.KIND", "1");
  vars.SetValue("ACCOUNT.CURR", "643");
  vars.SetValue("ACCOUNT.SUMM", "1234.56");
  // Day 46377 is 21 December 2026 and the fraction is 14:05, but the announcement speaks only the
  // day and the month.
  vars.SetValue("ACCOUNT.LASTSERVTIME", "46377.586806");
  vars.SetValue("ACCOUNT.LASTSERVCURR", "643");
  vars.SetValue("ACCOUNT.LASTSERVPAY", "5.00");
  // The third argument picks the line of the announcement, counted from 0. A caller can ask for 0,
  // 1, 2 and so on until a line comes back empty, which here happens at 2.
  EXPECT_EQ(Heard(holder.GetKeyedPhrase("Service", vars, 0)),
            UTF8("На вашем счёте одна тысяча двести тридцать четыре рубля пятьдесят шесть копеек"));
  EXPECT_EQ(Heard(holder.GetKeyedPhrase("Service", vars, 1)),
            UTF8("Последний звонок двадцать первое декабря стоимостью пять рублей"));
  EXPECT_EQ(holder.GetKeyedPhrase("Service", vars, 2), "");
  // Without a last service the second line says nothing, which ends the announcement.
  vars.SetValue("ACCOUNT.LASTSERVTIME", "");
  EXPECT_EQ(holder.GetKeyedPhrase("Service", vars, 1), "");
}

TEST_F(SampleVoices, EmptyAccountAnnouncement) {
  Use(1);
  tParamList vars;
  vars.SetValue("ACCOUNT.KIND", "0");
  // The currency code is 0 here, not 643, and yet the zero sum must be spoken in roubles.
  vars.SetValue("ACCOUNT.CURR", "0");
  // The sum is written by FloatToText and not as a literal, so the test also covers reading the
  // text form which that function gives to zero.
  vars.SetValue("ACCOUNT.SUMM", numtext::FloatToText(0, numtext::kFormatFixed, 15, 3));
  EXPECT_EQ(Heard(holder.GetKeyedPhrase("Service", vars, 0)), UTF8("На вашем счёте ноль рублей"));
}

TEST_F(SampleVoices, EveryScenarioEventIsVoicedInEveryLanguage) {
  // Here -1 means that no language is selected, so the sections without a suffix must voice the
  // events as well.
  for (int32_t language : {-1, 1, 2}) {
    // A new holder for each round keeps the language of the round before from carrying over.
    tAutoVoiceHolder h;
    ASSERT_EQ(h.LoadVoiceFile(ExamplesDir(), "Default Scenario", nullptr), arOk);
    if (language != -1) {
      ASSERT_EQ(h.SelectLanguage(language, nullptr), arOk);
    }
    // Runs through the events 0 to 19 and then 50: after 19 the counter jumps to 50, and the next
    // step, 51, ends the loop.
    for (int32_t event = 0; event <= 50; event = event == 19 ? 50 : event + 1) {
      const std::string words = Heard(h.GetEventPhrase(event));
      // An event without a phrase would give no words, so this finds an event that one of the
      // languages forgot.
      EXPECT_FALSE(words.empty()) << "language " << language << " event " << event;
      EXPECT_EQ(words.find('<'), std::string::npos) << words;
    }
  }
  tAutoVoiceHolder h;
  h.LoadVoiceFile(ExamplesDir(), "Default Scenario", nullptr);
  h.SelectLanguage(2, nullptr);
  EXPECT_EQ(Heard(h.GetEventPhrase(4)), "Enter your PIN followed by the hash key");
  // The words above would not show how the recording is numbered, so the item itself is checked
  // too: hex 3ED is 1005, written with four digits.
  EXPECT_EQ(h.GetEventPhrase(4), "$03ED") << "rebased by the section's Base";
}

}  // namespace
