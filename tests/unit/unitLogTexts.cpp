// The processing log's table against the tariff requests' table: a reply's
// line and an unexpected reply's line name the request alike.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scenario/scnLogTexts.h"
#include "session/scnTariffTable.h"

namespace {

TEST(LogTexts, TariffRepliesAreNamedAsTheirRequests) {
  std::set<std::string> requests;
  for (int32_t code = 0x20040000; code <= 0x2004FFFF; ++code)
    if (const tTariffRequestRow* row = TariffRequestRow(code)) requests.insert(row->logName);
  ASSERT_FALSE(requests.empty());
  for (tLogText id : {ltTarOpenSession, ltTarAuthorize, ltTarGetAccountInfo, ltTarCreateMTRService, ltTarStartService,
                      ltTarFixService, ltTarCloseService, ltTarCloseSession})
    EXPECT_TRUE(requests.count(std::string(LogText(id)))) << LogText(id) << " is no request's name in the log";
}

}  // namespace
