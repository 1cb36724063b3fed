// The processing log's table against the tariff requests' table: a request's
// name, which begins the lines of its replies, stands in its row alone.
#include <gtest/gtest.h>

#include <string>

#include "scenario/scnLogTexts.h"
#include "session/scnTariffTable.h"

namespace {

TEST(LogTexts, ARequestIsNamedByItsTariffRowAlone) {
  int requests = 0;
  for (int32_t code = 0x20040000; code <= 0x2004FFFF; ++code) {
    const tTariffRequestRow* row = TariffRequestRow(code);
    if (row == nullptr) continue;
    ++requests;
    ASSERT_NE(row->logName, nullptr);
    const std::string name = row->logName;
    EXPECT_EQ(name.rfind("Tar", 0), 0u) << name;
    for (const tLogTextRow& text : kLogTexts)
      EXPECT_NE(std::string(text.text), name) << "the log table names request " << name << " a second time";
  }
  EXPECT_GT(requests, 0);
}

}  // namespace
