// The tariff service stand-in: accounts behind PINs, number conversion,
// rates, grants, and the bill of every service. All money is integer
// 1/10000 of a currency unit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/wire/wireRecords.h"

namespace hs {

struct Account {
  std::string pin;
  int64_t balance = 0;  // 1/10000 units
  int32_t currency = 643;
  int32_t kind = 1;
  bool hasLastService = false;
  double lastServiceTime = 0;
  int64_t lastPayment = 0;
  int32_t refusal = 0;  // a result code answered to every authorisation
  int wrongPins = 0;    // so many authorisations are first answered as a wrong PIN
  int32_t id = 0;
  int64_t floor = 0;  // the lowest balance billing may leave: 0, or the debt the account opened with
};

struct ConversionRule {
  std::string prefix, dialPrefix, tariffPrefix;
};

struct Rate {
  std::string prefix;
  int64_t pricePerMinute = 0;  // 1/10000 units
  int32_t fixPeriod = 60;
};

struct BilledService {
  int32_t serviceId = 0;
  int64_t tarSession = 0;
  std::string number;
  int32_t grantedSeconds = 0;
  int32_t secondsBilled = 0;  // at close
  int64_t payment = 0;
  int closes = 0;  // TarCloseService requests for it
  bool started = false;
};

class TariffService {
 public:
  void AddAccount(Account a);
  void AddConversion(ConversionRule r) { fConversions.push_back(std::move(r)); }
  void AddRate(Rate r) { fRates.push_back(std::move(r)); }
  void SetProcessingTime(int32_t ms) { fProcessingTime = ms; }
  int32_t ProcessingTime() const { return fProcessingTime; }

  // Fills the reply fields into the request record; returns the result code
  // written at the header (0 on success).
  int32_t Answer(int32_t code, Bytes& record, double now);

  const std::vector<BilledService>& Services() const { return fServices; }
  const Account* AccountByPin(const std::string& pin) const;
  // Money paid into an account while calls run.
  void TopUp(const std::string& pin, int64_t amount);
  int OpenSessions() const;
  // The reply that opens a session is taken as received with the answer,
  // unless the host holds it back: then it is received when delivered.
  void OpenReplyHeldBack(int64_t session);
  void OpenReplyReceived(int64_t session);
  // A close reply the tariff service sends on its own: a session it has
  // open is closed by it, once. False when it was not open.
  bool CloseOnItsOwn(int64_t session);
  // A real tariff service ends on its own side a session nobody used: one
  // whose opening reply never reached the scenario, after this long.
  static constexpr int64_t kUnusedSessionExpiryMs = 150000;
  // Ends the session if its opening reply never reached the scenario.
  void ExpireIfUnused(int64_t session);
  std::vector<int64_t> Expired() const;
  std::size_t ApproxBytes() const {
    return fSessions.size() * (16 + 8 + sizeof(Session)) + fServices.capacity() * sizeof(BilledService) +
           fCharged.size() * (16 + 12);
  }
  int SessionsOpened() const { return fSessionsOpened; }
  int SessionCloses() const { return fSessionCloses; }
  // Broken billing invariants, one line each; empty when all hold.
  std::vector<std::string> CheckInvariants(const std::map<int32_t, int32_t>& talkSecondsByService = {}) const;
  // Price of that many seconds at a per-minute price, rounded up.
  static int64_t Charge(int64_t seconds, int64_t pricePerMinute);
  // Marks a reply failed, with that result code at its header.
  static void Fail(Bytes& r, int32_t code);

 private:
  struct Session {
    int32_t account = 0;  // index + 1 into fAccounts, 0 before authorisation
    bool open = true;
    int closes = 0;
    bool replyReceived = true;
    bool expired = false;
  };
  Account* AccountOf(int64_t session);
  const Rate* RateFor(const std::string& number) const;
  BilledService* Service(int32_t id);
  int32_t GrantSeconds(const Account& a, const Rate& rate, int64_t alreadyCharged) const;

  std::vector<Account> fAccounts;
  // PIN -> the first account with it, and how many have it.
  std::unordered_map<std::string, std::pair<std::size_t, int>> fByPin;
  std::vector<ConversionRule> fConversions;
  std::vector<Rate> fRates;
  std::unordered_map<int64_t, Session> fSessions;
  std::vector<BilledService> fServices;
  std::unordered_map<int32_t, int64_t> fCharged;  // per service: what has been debited
  int64_t fNextSession = 0x100;
  static constexpr int32_t kFirstService = 0x500;
  int32_t fNextService = kFirstService;
  int32_t fProcessingTime = 15;
  int fSessionsOpened = 0, fSessionCloses = 0;
};

}  // namespace hs
