/*
 * Answers tariff requests in place: Answer switches on the request code, writes the reply fields
 * into the same record and returns the result code. The expected order is open session, authorise,
 * create service, start, fix, close service, close session. Authorisation ties a session to an
 * account, and the later steps reach the account through that tie. fCharged holds what a service
 * has been debited so far, so fixing and closing take just the difference. Closed sessions and
 * services stay in their containers, where CheckInvariants examines them afterwards.
 */
#include "hsTariff.h"

#include <algorithm>

namespace hs {

void TariffService::AddAccount(Account a) {
  // The id is the index plus one, the same form Session::account uses, where 0 means no account.
  a.id = static_cast<int32_t>(fAccounts.size()) + 1;
  a.floor = std::min<int64_t>(0, a.balance);  // an account may open in debt; billing never adds to it
  // Of accounts sharing a PIN the first added answers for it; a top-up
  // reaches them all.
  auto [at, added] = fByPin.try_emplace(a.pin, fAccounts.size(), 1);
  // The count lets TopUp skip its scan when the PIN belongs to one account.
  if (!added) ++at->second.second;
  fAccounts.push_back(std::move(a));
}

// The pointer leads into fAccounts, so a later AddAccount may invalidate it.
const Account* TariffService::AccountByPin(const std::string& pin) const {
  auto it = fByPin.find(pin);
  return it == fByPin.end() ? nullptr : &fAccounts[it->second.first];
}

void TariffService::TopUp(const std::string& pin, int64_t amount) {
  auto it = fByPin.find(pin);
  if (it == fByPin.end()) return;
  if (it->second.second == 1) {
    fAccounts[it->second.first].balance += amount;
    return;
  }
  // Starts at the first holder of the PIN, since no earlier account can have it.
  for (std::size_t i = it->second.first; i < fAccounts.size(); ++i)
    if (fAccounts[i].pin == pin) fAccounts[i].balance += amount;
}

// Null covers both an unknown session and one not yet authorised. A closed session still yields
// its account, so a service can be billed after its session was closed.
Account* TariffService::AccountOf(int64_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || it->second.account == 0) return nullptr;
  return &fAccounts[static_cast<std::size_t>(it->second.account - 1)];
}

// The longest matching prefix wins: with rates for 7 and 7495, the number 74951234567 gets the
// 7495 rate. Between equal prefixes the first added stays, and an empty prefix matches any number,
// which makes it a fallback.
const Rate* TariffService::RateFor(const std::string& number) const {
  const Rate* best = nullptr;
  for (const auto& r : fRates)
    if (number.compare(0, r.prefix.size(), r.prefix) == 0 && (!best || r.prefix.size() > best->prefix.size()))
      best = &r;
  return best;
}

// The pointer leads into fServices and may dangle once another service is created.
BilledService* TariffService::Service(int32_t id) {
  // Services are numbered in the order they were created.
  const int64_t index = static_cast<int64_t>(id) - kFirstService;
  // Ids and positions grow together from kFirstService, so the subtraction normally hits at once.
  // The id comparison confirms it, and other ids fall through to the scan.
  if (index >= 0 && index < static_cast<int64_t>(fServices.size()) &&
      fServices[static_cast<std::size_t>(index)].serviceId == id)
    return &fServices[static_cast<std::size_t>(index)];
  for (auto& s : fServices)
    if (s.serviceId == id) return &s;
  return nullptr;
}

// Adding 59 before the division rounds up: 1 second at 100 a minute is 159 / 60 = 2, not 1.
int64_t TariffService::Charge(int64_t seconds, int64_t pricePerMinute) {
  if (seconds <= 0) return 0;
  return (seconds * pricePerMinute + 59) / 60;
}

// Writes without a size check of its own; Answer has already required 48 bytes before it calls
// this.
void TariffService::Fail(Bytes& r, int32_t code) {
  SetI32(r.data(), tar::kResult, code);
  SetI32(r.data(), tar::kFailed, 1);
}

// Rounds down where Charge rounds up, so a grant cannot cost more than the money behind it: 100 at
// a price of 70 gives 85 seconds, and Charge(85, 70) is 100.
int32_t TariffService::GrantSeconds(const Account& a, const Rate& rate, int64_t alreadyCharged) const {
  // A free rate has no price to divide by, so it gets a fixed hour.
  if (rate.pricePerMinute <= 0) return 3600;
  const int64_t money = a.balance - alreadyCharged;
  if (money <= 0) return 0;
  const int64_t seconds = money * 60 / rate.pricePerMinute;
  return static_cast<int32_t>(std::min<int64_t>(seconds, 24 * 3600));
}

int32_t TariffService::Answer(int32_t code, Bytes& r, double now) {
  // A record too short for its request is answered with 1 and left untouched. The processing-time
  // request is exempt because its record may be just 12 bytes.
  if (code != tar::kProcessingTime && r.size() < 48) return 1;
  if (code == tar::kProcessingTime) {
    if (r.size() >= 12) SetI32(r.data(), tar::kProcTimeMs, fProcessingTime);
    return 0;
  }
  SetI32(r.data(), tar::kProcTime, fProcessingTime);
  const int64_t session = I64(r.data(), tar::kSession);
  auto need = [&](std::size_t size) { return r.size() >= size; };
  switch (code) {
    case tar::kOpenSession: {
      if (!need(271)) return 1;
      const int64_t id = fNextSession++;
      fSessions[id] = Session{};
      ++fSessionsOpened;
      SetI64(r.data(), tar::kSession, id);
      SetI32(r.data(), tar::kOpenAccount, 0);
      return 0;
    }
    case tar::kAuthorize: {
      if (!need(133)) return 1;
      auto it = fSessions.find(session);
      if (it == fSessions.end()) {
        Fail(r, -1);
        return -1;
      }
      const uint32_t len = U32(r.data(), tar::kAuthCredLength), off = U32(r.data(), tar::kAuthCredOffset);
      std::string pin;
      // The credentials must lie behind the 133 fixed bytes. Testing off against the size first
      // keeps the unsigned subtraction from wrapping, and comparing len with the remainder avoids
      // an overflowing sum. Anything that does not fit leaves the PIN empty, which is refused
      // below.
      if (off >= 133 && off < r.size() && len <= r.size() - off) pin = Text(r.data(), off, len);
      if (auto found = pin.empty() ? fByPin.end() : fByPin.find(pin); found != fByPin.end()) {
        const std::size_t i = found->second.first;
        // Counts down on correct PINs: with wrongPins at 2, two attempts are refused and the third
        // goes on to the refusal check.
        if (fAccounts[i].wrongPins > 0) {
          --fAccounts[i].wrongPins;
          Fail(r, -1);
          return -1;
        }
        if (fAccounts[i].refusal != 0) {
          Fail(r, fAccounts[i].refusal);
          return fAccounts[i].refusal;
        }
        it->second.account = static_cast<int32_t>(i) + 1;
        return 0;
      }
      Fail(r, -1);  // wrong PIN
      return -1;
    }
    case tar::kAccountInfo: {
      if (!need(109)) return 1;
      const Account* a = AccountOf(session);
      if (!a) {
        Fail(r, -1);
        return -1;
      }
      SetI64(r.data(), tar::kInfoBalance, a->balance);
      SetI32(r.data(), tar::kInfoCurrency, a->currency);
      SetI32(r.data(), tar::kInfoKind, a->kind);
      r[tar::kInfoLastValid] = a->hasLastService ? 1 : 0;
      SetF64(r.data(), tar::kInfoLastTime, a->lastServiceTime);
      SetI64(r.data(), tar::kInfoLastPayment, a->lastPayment);
      SetI32(r.data(), tar::kInfoLastCurrency, a->currency);
      return 0;
    }
    case tar::kConvertNumber: {
      if (!need(401)) return 1;
      const std::string number = Text(r.data(), tar::kConvNumber, 69);
      // The first matching rule in the order of adding wins, unlike RateFor, so a narrow prefix
      // has to be added before a broader one.
      for (const auto& c : fConversions)
        if (number.compare(0, c.prefix.size(), c.prefix) == 0) {
          PutText(r.data(), tar::kConvPrefix, 69, c.prefix);
          PutText(r.data(), tar::kConvDial, 69, c.dialPrefix);
          PutText(r.data(), tar::kConvTariff, 69, c.tariffPrefix);
          return 0;
        }
      return 0;  // no rule: the number stays as dialled
    }
    case tar::kCreateMTRService: {
      if (!need(1328)) return 1;
      Account* a = AccountOf(session);
      const std::string number = Text(r.data(), tar::kMtrNumber, 69);
      const Rate* rate = RateFor(number);
      if (!a || !rate) {
        // Without an account the answer is -1, even if the rate is missing too; -20 means that
        // just the rate is missing.
        Fail(r, a ? -20 : -1);
        return a ? -20 : -1;
      }
      // Without money the service is still created, with no talk time.
      const int32_t seconds = GrantSeconds(*a, *rate, 0);
      BilledService s;
      s.serviceId = fNextService++;
      s.tarSession = session;
      s.number = number;
      s.grantedSeconds = seconds;
      fServices.push_back(s);
      SetI32(r.data(), tar::kMtrServiceId, s.serviceId);
      SetI32(r.data(), tar::kMtrFixPeriod, rate->fixPeriod);
      // Times are counted in days, so a grant of 43200 seconds ends at now + 0.5.
      SetF64(r.data(), tar::kMtrTermTime, now + seconds / 86400.0);
      SetI32(r.data(), tar::kMtrAmount, seconds);
      return 0;
    }
    case tar::kStartService:
    case tar::kFixService: {
      if (!need(code == tar::kStartService ? 1194 : 1146)) return 1;
      BilledService* s = Service(I32(r.data(), tar::kStartServiceId));
      Account* a = AccountOf(session);
      const Rate* rate = s ? RateFor(s->number) : nullptr;
      if (!s || !a || !rate) {
        Fail(r, -1);
        return -1;
      }
      s->started = true;
      int32_t talked = 0;
      if (code == tar::kFixService) {
        // Debit what the talk so far costs beyond what was debited before.
        talked = I32(r.data(), tar::kFixSeconds);
        const int64_t due = Charge(talked, rate->pricePerMinute);
        // due covers the whole talk, so earlier debits are subtracted. At 600 a minute, a fix at
        // 60 seconds takes 600 and one at 120 seconds takes another 600. With the account in debt
        // the step is negative and nothing is moved.
        const int64_t step = std::min(due - fCharged[s->serviceId], a->balance);
        if (step > 0) {
          a->balance -= step;
          fCharged[s->serviceId] += step;
        }
      }
      const int32_t left = GrantSeconds(*a, *rate, 0);
      // The maximum counts from the start of the talk, the end time from now: after 60 seconds
      // talked with 30 still affordable, maxDur is 90.
      const int32_t maxDur = talked + left;
      SetF64(r.data(), code == tar::kStartService ? tar::kStartTermTime : tar::kFixTermTime, now + left / 86400.0);
      SetI32(r.data(), code == tar::kStartService ? tar::kStartMaxDur : tar::kFixMaxDur, maxDur);
      return 0;
    }
    case tar::kCloseService: {
      if (!need(1270)) return 1;
      BilledService* s = Service(I32(r.data(), tar::kCloseServiceId));
      if (!s) {
        Fail(r, -1);
        return -1;
      }
      // Repeated closes are counted too, and CheckInvariants reports any count other than one.
      ++s->closes;
      const int32_t seconds = std::max(0, I32(r.data(), tar::kCloseSeconds));
      const Rate* rate = RateFor(s->number);
      // The account comes from the session that created the service, not from the session named in
      // this request.
      Account* a = AccountOf(s->tarSession);
      const int64_t total = rate ? Charge(seconds, rate->pricePerMinute) : 0;
      // Negative when more was debited earlier than the final length costs; then nothing is
      // refunded and the payment stays at what was debited.
      int64_t step = total - fCharged[s->serviceId];
      if (a) step = std::min(step, a->balance);  // the balance never goes below zero
      if (step > 0 && a) {
        a->balance -= step;
        fCharged[s->serviceId] += step;
      }
      s->secondsBilled = seconds;
      s->payment = fCharged[s->serviceId];
      if (a && s->payment > 0) {
        a->hasLastService = true;
        a->lastServiceTime = now;
        a->lastPayment = s->payment;
      }
      SetI64(r.data(), tar::kClosePayment, s->payment);
      SetI32(r.data(), tar::kCloseCurrency, a ? a->currency : 0);
      return 0;
    }
    case tar::kCloseSession: {
      if (!need(tar::kCloseSessionSize)) return 1;
      auto it = fSessions.find(session);
      ++fSessionCloses;
      if (it == fSessions.end()) {
        Fail(r, -1);
        return -1;
      }
      ++it->second.closes;
      it->second.open = false;
      return 0;
    }
    // Other codes succeed with just the processing time filled in.
    default: return 0;
  }
}

void TariffService::OpenReplyHeldBack(int64_t session) {
  auto it = fSessions.find(session);
  if (it != fSessions.end()) it->second.replyReceived = false;
}

void TariffService::OpenReplyReceived(int64_t session) {
  auto it = fSessions.find(session);
  if (it != fSessions.end()) it->second.replyReceived = true;
}

bool TariffService::CloseOnItsOwn(int64_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || !it->second.open) return false;
  it->second.open = false;
  // Counts as the session's one close, but not in fSessionCloses, which counts requests.
  ++it->second.closes;
  return true;
}

// Leaves closes at 0; CheckInvariants accepts that because the opening reply was not received.
void TariffService::ExpireIfUnused(int64_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || it->second.replyReceived || !it->second.open) return;
  it->second.open = false;
  it->second.expired = true;
}

std::vector<int64_t> TariffService::Expired() const {
  std::vector<int64_t> ids;
  for (const auto& [id, s] : fSessions)
    if (s.expired) ids.push_back(id);
  // The map has no fixed order; sorting makes the result repeatable.
  std::sort(ids.begin(), ids.end());
  return ids;
}

int TariffService::OpenSessions() const {
  int n = 0;
  for (const auto& [id, s] : fSessions) n += s.open;
  return n;
}

std::vector<std::string> TariffService::CheckInvariants(const std::map<int32_t, int32_t>& talkSeconds) const {
  std::vector<std::string> broken;
  for (const auto& s : fServices) {
    if (s.closes != 1)
      broken.push_back("service " + std::to_string(s.serviceId) + " to " + s.number + " closed " +
                       std::to_string(s.closes) + " times");
    // Services absent from talkSeconds are not checked for length.
    auto t = talkSeconds.find(s.serviceId);
    if (t != talkSeconds.end() && t->second != s.secondsBilled)
      broken.push_back("service " + std::to_string(s.serviceId) + " billed " + std::to_string(s.secondsBilled) +
                       " s of " + std::to_string(t->second) + " s talked");
  }
  // Only a session the scenario learnt of can be closed by it.
  std::vector<std::pair<int64_t, int>> wrong;
  for (const auto& [id, s] : fSessions)
    if ((s.replyReceived || s.closes > 0) && s.closes != 1) wrong.emplace_back(id, s.closes);
  std::sort(wrong.begin(), wrong.end());
  for (const auto& [id, closes] : wrong)
    broken.push_back("tariff session " + std::to_string(id) + " closed " + std::to_string(closes) + " times");
  for (const auto& a : fAccounts)
    if (a.balance < a.floor) broken.push_back("account " + a.pin.substr(0, 0) + std::to_string(a.id) + " below zero");
  return broken;
}

}  // namespace hs
