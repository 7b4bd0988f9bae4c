/*
 * Answers the game's backend requests inside the test process, turning each into a lookup or
 * change on in-memory accounts followed by a success or failure callback. A typical request goes
 * through injected(), which logs it and applies a planned failure, then loggedIn(), then its own
 * checks, then the change, and last answer(). Accounts, their data, the clock and the tokens ever
 * held live in the store and are shared by the clients built on it. The login, title, call log,
 * planned failures, open tickets and wheel position belong to one client. Because fail() marks the
 * newest log entry, a call has to be logged before it can be refused.
 */
#pragma once
// An in-memory game backend for tests: zx::Backend over plain maps, header-only.
//
//   auto backend = std::make_shared<zx::testing::FakeBackend>();
//   device.provide<zx::Backend>(backend);
//   backend->addPlayer("alice", {{"Coins", "500"}});
//   backend->loginAs("alice");
//   ... game code calls currentDevice().service<zx::Backend>() ...
//   runtime.step();                       // answers arrive on the next frame
//   EXPECT_EQ(backend->count("updateUserData"), 1);
//   EXPECT_EQ(backend->value("alice", "Coins"), "600");
//
// Behaviour, close to a real backend:
// - The store applies a request when it is made; the answer (done or failed) is posted to the
//   calling device with Device::post, so it runs at the start of that device's next frame. With
//   no current device it runs at once.
// - Accounts are found by custom id, social token, e-mail or player id. Data calls need a login
//   (error "NotAuthenticated"). Another player's data reads return only public records; an
//   empty id reads one's own. updateUserData merges into the logged-in player's data.
// - Several clients (one per device) may share one FakeBackendStore, so devices see each
//   other's public data and friends.
// - Every call is recorded (operation name = the Backend method name). failNext(n) fails the
//   next n calls of any operation, failOperation(op) fails that operation; a failed call changes
//   nothing in the store.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/engine.h"
#include "rules/economy_tables.h"

namespace zx::testing {

// The server side: accounts and their data.
struct FakeBackendStore {
  // One player's whole server-side record. The credential fields stay empty until a login,
  // registration or link sets them, so several lookups have to rule out empty text before they
  // compare.
  struct Account {
    std::string playerId;
    std::string customId, socialToken, email, password, username, displayName;
    UserData data;
    std::vector<std::string> friends;  // player ids, in the order added
  };

  // A std::map keeps its elements in place when others are added, so the Account pointers and
  // references handed out stay valid while new accounts are created.
  std::map<std::string, Account> accounts;  // by player id
  // Within the backend only an accepted updateUserData moves this on, by one, so time stands still
  // between updates and stamps are repeatable in tests.
  int64_t clock = 1'767'225'600;            // stamps lastUpdated; seconds since the Unix epoch
  int nextId = 1;
  // Tokens stay here after an account loses them. That is what stops the first-link bonus from
  // being paid twice for one token.
  std::set<std::string> heldTokens;  // social tokens any account has ever held

  // Without an id, makes one from the counter: the first is P1001. The loop steps over ids a test
  // has already taken, so after addPlayer("P1001") the first generated id is P1002.
  Account& create(std::string playerId = {}) {
    if (playerId.empty()) {
      do playerId = "P" + std::to_string(1000 + nextId++);
      while (accounts.count(playerId));
    }
    // An explicit id that already exists yields the existing account with its contents untouched,
    // not a fresh one.
    Account& a = accounts[playerId];
    a.playerId = playerId;
    return a;
  }
  Account* find(const std::string& playerId) {
    auto it = accounts.find(playerId);
    return it == accounts.end() ? nullptr : &it->second;
  }
  // Scans in player id order and returns the first match, or null. Where two accounts could
  // satisfy the predicate, the smaller id wins.
  template <class Pred>
  Account* findIf(Pred pred) {
    for (auto& [id, a] : accounts)
      if (pred(a)) return &a;
    return nullptr;
  }
};

class FakeBackend : public Backend {
 public:
  using Account = FakeBackendStore::Account;
  using Changes = std::map<std::string, std::string>;

  // One logged request. The entry is stored before the operation does its work, and failed may
  // still be set afterwards by fail() when a check refuses the call.
  struct Call {
    std::string op;
    std::vector<std::string> args;  // the text arguments in declaration order (passwords included)
    Changes changes;                // updateUserData only
    UserDataPermission permission = UserDataPermission::Public;
    bool failed = false;
  };

  explicit FakeBackend(
      std::shared_ptr<FakeBackendStore> store = std::make_shared<FakeBackendStore>())
      : store_(std::move(store)) {}

  // --- Set-up --------------------------------------------------------------------------------
  FakeBackendStore& store() { return *store_; }
  // Pass this to another FakeBackend's constructor to put a second client on the same accounts;
  // its login and call log stay separate.
  const std::shared_ptr<FakeBackendStore>& sharedStore() const { return store_; }

  // An account with the given data (all public unless told otherwise); replaces its data.
  Account& addPlayer(const std::string& playerId, const Changes& data = {}, bool isPublic = true) {
    // An existing account keeps its friends, credentials and names; only the data is replaced,
    // with the records stamped at the current store clock.
    Account& a = store_->find(playerId) ? *store_->find(playerId) : store_->create(playerId);
    a.data.clear();
    for (const auto& [k, v] : data) a.data[k] = UserDataRecord{v, store_->clock, isPublic};
    return a;
  }
  // Logs this client in as an existing (or new) account without a call being recorded.
  void loginAs(const std::string& playerId) {
    if (!store_->find(playerId)) store_->create(playerId);
    playerId_ = playerId;
  }
  // Ends only this client's session. The account stays in the store, and advert tickets already
  // issued stay open.
  void logout() { playerId_.clear(); }
  void setValue(const std::string& playerId, const std::string& key, const std::string& value,
                bool isPublic = true) {
    account(playerId).data[key] = UserDataRecord{value, store_->clock, isPublic};
  }
  void eraseValue(const std::string& playerId, const std::string& key) {
    account(playerId).data.erase(key);
  }

  // --- Inspection ----------------------------------------------------------------------------
  std::optional<std::string> value(const std::string& playerId, const std::string& key) const {
    // Looks up without creating, so asking about an unknown player or key gives nullopt and leaves
    // the store as it was.
    auto* a = store_->find(playerId);
    if (!a) return std::nullopt;
    auto it = a->data.find(key);
    if (it == a->data.end()) return std::nullopt;
    return it->second.value;
  }
  // Goes through account(), so an unknown id is created with empty data; this is why the method is
  // not const.
  const UserData& userData(const std::string& playerId) { return account(playerId).data; }
  const std::vector<Call>& calls() const { return calls_; }
  // Failed calls are counted as well, since they are logged like the others; look at Call::failed
  // to tell them apart.
  int count(std::string_view op) const {
    int n = 0;
    for (const auto& c : calls_) n += c.op == op;
    return n;
  }
  // The last call of `op`, or null.
  const Call* last(std::string_view op) const {
    // Searches from the newest entry backwards. The pointer leads into the log vector, so a later
    // backend call or clearCalls() can invalidate it; copy what is needed first.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  void clearCalls() { calls_.clear(); }
  const std::string& title() const { return title_; }

  // --- Failure injection ---------------------------------------------------------------------
  void failNext(int calls, std::string code = "ServiceUnavailable") {
    // Replaces any earlier count and code rather than adding to them, so failNext(0) cancels what
    // was pending.
    failNext_ = calls;
    failNextCode_ = std::move(code);
  }
  // Fails `op` the next `times` calls (-1: until clearFailures).
  void failOperation(std::string op, std::string code = "ServiceUnavailable", int times = -1) {
    // Planning the same operation again overwrites its code and its remaining count.
    failOps_[std::move(op)] = {std::move(code), times};
  }
  void clearFailures() {
    failNext_ = 0;
    failOps_.clear();
  }

  // --- Backend -------------------------------------------------------------------------------
  void setTitle(const std::string& titleId) override {
    // Logged with record() instead of injected(): there is no failure callback to answer, so this
    // call neither fails nor uses up a failNext count.
    record("setTitle", {titleId});
    title_ = titleId;
  }

  void loginWithCustomId(const std::string& customId, bool createAccount,
                         std::function<void(const LoginResult&)> done,
                         BackendFailed failed) override {
    if (injected("loginWithCustomId", {customId}, failed)) return;
    Account* a = store_->findIf([&](const Account& x) { return x.customId == customId; });
    bool created = false;
    // An account is made only when the lookup found none and the caller allowed it; otherwise the
    // null pointer reaches finishLogin, which answers AccountNotFound.
    if (!a && createAccount) {
      a = &store_->create();
      a->customId = customId;
      created = true;
    }
    finishLogin(a, created, "AccountNotFound", std::move(done), std::move(failed));
  }

  void loginWithSocialToken(const std::string& accessToken, bool createAccount,
                            std::function<void(const LoginResult&)> done,
                            BackendFailed failed) override {
    if (injected("loginWithSocialToken", {accessToken}, failed)) return;
    // Accounts without a social login hold an empty token, so an empty argument would match one of
    // them. It is treated as not found instead, and creates nothing.
    Account* a = accessToken.empty() ? nullptr : store_->findIf([&](const Account& x) {
      return x.socialToken == accessToken;
    });
    bool created = false;
    if (!a && createAccount && !accessToken.empty()) {
      a = &store_->create();
      a->socialToken = accessToken;
      // Signing up with a token counts as holding it, so a later link of the same token is not a
      // first link and pays no bonus.
      store_->heldTokens.insert(accessToken);
      created = true;
    }
    finishLogin(a, created, "AccountNotFound", std::move(done), std::move(failed));
  }

  void loginWithEmail(const std::string& email, const std::string& password,
                      std::function<void(const LoginResult&)> done, BackendFailed failed) override {
    if (injected("loginWithEmail", {email, password}, failed)) return;
    Account* a =
        store_->findIf([&](const Account& x) { return !x.email.empty() && x.email == email; });
    // A wrong password is turned into a missing account, so it gives the same InvalidCredentials
    // answer as an unknown address.
    if (a && a->password != password) a = nullptr;
    finishLogin(a, false, "InvalidCredentials", std::move(done), std::move(failed));
  }

  void registerWithEmail(const std::string& email, const std::string& password,
                         const std::string& username, std::function<void(const LoginResult&)> done,
                         BackendFailed failed) override {
    if (injected("registerWithEmail", {email, password, username}, failed)) return;
    if (store_->findIf([&](const Account& x) { return x.email == email; }))
      return fail(failed, "EmailAddressNotAvailable");
    if (store_->findIf([&](const Account& x) { return x.username == username; }))
      return fail(failed, "UsernameNotAvailable");
    // Both uniqueness checks come before this line, so a refused registration leaves no
    // half-filled account behind.
    Account& a = store_->create();
    a.email = email;
    a.password = password;
    a.username = username;
    finishLogin(&a, true, "", std::move(done), std::move(failed));
  }

  void sendRecoveryEmail(const std::string& email, std::function<void()> done,
                         BackendFailed failed) override {
    if (injected("sendRecoveryEmail", {email}, failed)) return;
    if (!store_->findIf([&](const Account& x) { return !x.email.empty() && x.email == email; }))
      return fail(failed, "AccountNotFound");
    answer(std::move(done));
  }

  // Codes are not mailed here: "123456" is the code of every address that has an account.
  void resetPassword(const std::string& email, const std::string& code,
                     const std::string& newPassword, std::function<void()> done,
                     BackendFailed failed) override {
    if (injected("resetPassword", {email, code}, failed)) return;
    Account* a =
        store_->findIf([&](const Account& x) { return !x.email.empty() && x.email == email; });
    if (!a) return fail(failed, "AccountNotFound");
    // The address is checked before the code, so an unknown address with a wrong code answers
    // AccountNotFound.
    if (code != "123456") return fail(failed, "InvalidCredentials");
    a->password = newPassword;
    answer(std::move(done));
  }

  // As the real backend: an identity never held before is a first link (tokens stand for
  // identities).
  void linkSocialAccount(const std::string& accessToken, bool forceLink,
                         std::function<void(const LinkResult&)> done,
                         BackendFailed failed) override {
    // The flag is logged as text, "force" or an empty string, so a test can read it from args[1].
    if (injected("linkSocialAccount", {accessToken, forceLink ? "force" : ""}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    Account* other = store_->findIf([&](const Account& x) { return x.socialToken == accessToken; });
    // Linking a token the caller already holds passes this check and succeeds without forceLink.
    if (other && other != me) {
      if (!forceLink) return fail(failed, "SocialLinkedElsewhere");
      // Taking the token from its former holder keeps it on one account. With two holders, a
      // social login would land on whichever id sorts first.
      other->socialToken.clear();
    }
    // insert() reports true only for a token not seen before. A player with 500 coins linking a
    // new token gets 15000 more and the answer {true, 15500}; linking it again gives {false,
    // 15500}.
    const bool first = store_->heldTokens.insert(accessToken).second;
    me->socialToken = accessToken;
    if (first) addCoins(*me, 15000);
    const int64_t balance = coinsOf(*me);
    // The lambda would be non-empty even around an empty done, so the null test inside answer()
    // could not catch it; it has to be made here.
    if (done)
      answer([done = std::move(done), first, balance] { done(LinkResult{first, balance}); });
  }

  void updateDisplayName(const std::string& displayName, std::function<void()> done,
                         BackendFailed failed) override {
    if (injected("updateDisplayName", {displayName}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // The caller's own account is left out of the search, so setting the name one already has
    // succeeds.
    if (store_->findIf([&](const Account& x) { return &x != me && x.displayName == displayName; }))
      return fail(failed, "NameNotAvailable");
    me->displayName = displayName;
    answer(std::move(done));
  }

  void getUserData(const std::string& playerId, std::function<void(const UserData&)> done,
                   BackendFailed failed) override {
    if (injected("getUserData", {playerId}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // Giving one's own id finds the same account as an empty id, so private records are included
    // in both cases.
    Account* target = playerId.empty() ? me : store_->find(playerId);
    if (!target) return fail(failed, "AccountNotFound");
    // The records are copied now, so changes made before the answer is delivered do not appear in
    // it.
    UserData out;
    for (const auto& [k, r] : target->data)
      if (target == me || r.isPublic) out[k] = r;
    answer([done = std::move(done), out = std::move(out)] { done(out); });
  }

  void updateUserData(const std::map<std::string, std::string>& changes,
                      UserDataPermission permission, std::function<void()> done,
                      BackendFailed failed) override {
    // Builds the log entry by hand because the changes and permission are not text arguments. They
    // must be filled in before injected() takes the entry, so that failed calls show them too.
    Call call = makeCall("updateUserData", {});
    call.changes = changes;
    call.permission = permission;
    if (injected(std::move(call), failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // The keys are checked in a pass of their own before anything is written. One reserved key
    // refuses the whole update, and the clock does not move.
    for (const auto& [k, v] : changes)
      if (k == "Coins" || k == "Chats" || k == "Emoji" || k == "FortuneWheelLastFreeTime" ||
          k == "GamesPlayed" || k == "TwoPlayerWins" || k == "FourPlayerWins" ||
          k == "TotalEarnings")
        return fail(failed, "Forbidden");  // as the real backend: its coin keys are its own
    // Advanced once per update, so the records written together share one stamp, later than the
    // previous update's.
    ++store_->clock;
    for (const auto& [k, v] : changes)
      me->data[k] = UserDataRecord{v, store_->clock, permission == UserDataPermission::Public};
    answer(std::move(done));
  }

  // The coins as the real backend keeps them: starting coins once, packs at their prices.
  void initialCoins(std::function<void(int64_t coins)> done, BackendFailed failed) override {
    if (injected("initialCoins", {}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // The test is for the key, not the balance: a player who has spent down to "0" gets no second
    // grant, and a repeated call just reports the balance.
    if (!me->data.count("Coins")) addCoins(*me, me->socialToken.empty() ? 5000 : 20000);
    const int64_t balance = coinsOf(*me);
    if (done) answer([done = std::move(done), balance] { done(balance); });
  }

  void buyPack(const std::string& kind, int index, std::function<void(const PackResult&)> done,
               BackendFailed failed) override {
    if (injected("buyPack", {kind, std::to_string(index)}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    static constexpr int64_t kChat[] = {1000, 5000, 10000, 50000, 100000, 250000};
    static constexpr int64_t kEmoji[] = {1000, 5000, 10000, 50000, 100000};
    const bool chat = kind == "chat";
    // The limits 6 and 5 are the lengths of the two price tables and guard the lookup below;
    // change them together with the tables. Any kind other than "chat" is priced and stored as
    // emoji.
    if (index < 0 || index >= (chat ? 6 : 5)) return fail(failed, "InvalidRequest");
    const int64_t price = chat ? kChat[index] : kEmoji[index];
    const std::string key = chat ? "Chats" : "Emoji";
    std::string list = me->data.count(key) ? me->data[key].value : "";
    // The quotes make the search match a whole index. Buying 0 and then 3 leaves the list as
    // ;'0';'3'.
    const std::string item = "'" + std::to_string(index) + "'";
    if (list.find(item) != std::string::npos) return fail(failed, "AlreadyUsed");
    if (coinsOf(*me) < price) return fail(failed, "NotEnoughCoins");
    // Ownership and balance are both checked by now, so the balance cannot go negative. With 6000
    // coins, chat pack 1 costs 5000 and leaves 1000.
    addCoins(*me, -price);
    list += ";" + item;
    me->data[key] = UserDataRecord{list, store_->clock, true};
    PackResult r{coinsOf(*me), list};
    if (done) answer([done = std::move(done), r] { done(r); });
  }

  // The wheel, with the server's sectors: paid spins cost 1000; the sector is wheelDraw's
  // (default: the sectors in turn).
  // Free spins are never refused here; the last free time is the store's clock in seconds.
  void spinWheel(const std::string& mode, const std::string& ticket,
                 std::function<void(const WheelResult&)> done, BackendFailed failed) override {
    if (injected("spinWheel", {mode, ticket}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    if (mode == "paid" && coinsOf(*me) < 1000) return fail(failed, "NotEnoughCoins");
    // takeTicket() uses the ticket up as part of this test, so the same ticket cannot pay for a
    // second spin.
    if (mode == "advert" && !takeTicket(ticket, "spin")) return fail(failed, "InvalidRequest");
    if (mode != "free" && mode != "paid" && mode != "advert") return fail(failed, "InvalidRequest");
    const int n = static_cast<int>(rules::kWheelSectors.size());
    // The built-in order runs 0, 1, up to n - 1 and starts over, counted per client. Spins decided
    // by wheelDraw do not advance it.
    const int sector = wheelDraw ? wheelDraw() : spins_++ % n;
    if (sector < 0 || sector >= n) return fail(failed, "InvalidRequest");
    WheelResult r;
    r.sector = sector;
    r.prize = rules::kWheelSectors[static_cast<size_t>(sector)].coins;
    // Price and prize are booked as one change: a paid spin from 1200 coins that wins 500 ends at
    // 700.
    addCoins(*me, r.prize - (mode == "paid" ? 1000 : 0));
    r.coins = coinsOf(*me);
    // Advert spins stamp the last free time just as free ones do; a paid spin leaves the stored
    // time alone.
    if (mode != "paid") {
      r.lastFreeTime = std::to_string(store_->clock);
      me->data["FortuneWheelLastFreeTime"] = UserDataRecord{r.lastFreeTime, store_->clock, true};
    }
    if (done) answer([done = std::move(done), r] { done(r); });
  }

  // Tickets are "ticket-<kind>-<n>"; a "coins" ticket pays 200 once.
  void advertTicket(const std::string& kind, std::function<void(const RewardTicket&)> done,
                    BackendFailed failed) override {
    if (injected("advertTicket", {kind}, failed)) return;
    if (!loggedIn(failed)) return;
    if (kind != "coins" && kind != "spin") return fail(failed, "InvalidRequest");
    // The number comes from the counter that logins also use: the first advert ticket after one
    // recorded login is ticket-coins-2, while loginAs() uses no number.
    RewardTicket t{"ticket-" + kind + "-" + std::to_string(++tickets_), store_->clock + 15};
    openTickets_.insert(t.ticket);
    if (done) answer([done = std::move(done), t] { done(t); });
  }

  void redeemAdvertTicket(const std::string& ticket, std::function<void(int64_t coins)> done,
                          BackendFailed failed) override {
    if (injected("redeemAdvertTicket", {ticket}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    if (!takeTicket(ticket, "coins")) return fail(failed, "AlreadyUsed");
    addCoins(*me, 200);
    const int64_t balance = coinsOf(*me);
    if (done) answer([done = std::move(done), balance] { done(balance); });
  }

  // namePhrase empty: the phrase pays nothing (refused), as the real backend's default.
  void submitNamePhrase(const std::string& phrase, std::function<void(int64_t coins)> done,
                        BackendFailed failed) override {
    if (injected("submitNamePhrase", {phrase}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    if (namePhrase.empty() || phrase != namePhrase) return fail(failed, "Forbidden");
    addCoins(*me, 1000000);
    const int64_t balance = coinsOf(*me);
    if (done) answer([done = std::move(done), balance] { done(balance); });
  }

  // When set, it is asked on each spin that passes the checks. A result outside the sector table
  // is refused with InvalidRequest.
  std::function<int()> wheelDraw;  // the next spin's sector
  std::string namePhrase;          // the phrase that pays where allowed

  void getFriendsList(std::function<void(const std::vector<FriendInfo>&)> done,
                      BackendFailed failed) override {
    if (injected("getFriendsList", {}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    std::vector<FriendInfo> out;
    // Keeps the order in which friends were added; an id with no account behind it is listed with
    // an empty name.
    for (const auto& id : me->friends) {
      Account* f = store_->find(id);
      out.push_back({id, f ? f->displayName : std::string()});
    }
    answer([done = std::move(done), out = std::move(out)] { done(out); });
  }

  void addFriend(const std::string& playerId, std::function<void()> done,
                 BackendFailed failed) override {
    if (injected("addFriend", {playerId}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    if (!store_->find(playerId) || playerId == me->playerId) return fail(failed, "AccountNotFound");
    for (const auto& id : me->friends)
      if (id == playerId) return fail(failed, "UsersAlreadyFriends");
    // Friendship is one-sided here: only the caller's list changes, and the other player has to
    // add the caller separately.
    me->friends.push_back(playerId);
    answer(std::move(done));
  }

  void removeFriend(const std::string& playerId, std::function<void()> done,
                    BackendFailed failed) override {
    if (injected("removeFriend", {playerId}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // Removing someone who is not on the list changes nothing and still succeeds.
    std::erase(me->friends, playerId);
    answer(std::move(done));
  }

  void getRealtimeToken(const std::string& appId,
                        std::function<void(const std::string& token)> done,
                        BackendFailed failed) override {
    if (injected("getRealtimeToken", {appId}, failed)) return;
    Account* me = loggedIn(failed);
    if (!me) return;
    // Built only from the player and app ids, so tests can predict it: player P1001 with app "x"
    // gets fake-token:P1001:x.
    std::string token = "fake-token:" + me->playerId + ":" + appId;
    answer([done = std::move(done), token = std::move(token)] { done(token); });
  }

  const std::string& playerId() const override { return playerId_; }

 private:
  // Balances are stored as text. A missing record counts as 0, and so does text that does not
  // start with a number.
  static int64_t coinsOf(const Account& a) {
    auto it = a.data.find("Coins");
    return it == a.data.end() ? 0 : std::atoll(it->second.value.c_str());
  }
  // Writes the balance back as a public record, creating it if needed. It does not check for a
  // negative result; callers that subtract compare the balance first.
  void addCoins(Account& a, int64_t amount) {
    a.data["Coins"] = UserDataRecord{std::to_string(coinsOf(a) + amount), store_->clock, true};
  }

  struct OpFailure {
    std::string code;
    int times;
  };

  // The kind is compared before the ticket is erased, so offering a spin ticket for coins is
  // refused and leaves it usable for a spin. Only tickets issued by this client are known.
  bool takeTicket(const std::string& ticket, const std::string& kind) {
    if (ticket.rfind("ticket-" + kind + "-", 0) != 0) return false;
    return openTickets_.erase(ticket) == 1;
  }

  // Set-up helper that creates the account on demand, so tests can set values for a player without
  // calling addPlayer() first.
  Account& account(const std::string& playerId) {
    Account* a = store_->find(playerId);
    return a ? *a : store_->create(playerId);
  }

  static Call makeCall(std::string op, std::vector<std::string> args) {
    Call c;
    c.op = std::move(op);
    c.args = std::move(args);
    return c;
  }
  void record(std::string op, std::vector<std::string> args) {
    calls_.push_back(makeCall(std::move(op), std::move(args)));
  }

  // Records the call; true (and the failure posted) when an injected failure applies.
  bool injected(std::string op, std::vector<std::string> args, const BackendFailed& failed) {
    return injected(makeCall(std::move(op), std::move(args)), failed);
  }
  bool injected(Call call, const BackendFailed& failed) {
    std::optional<std::string> code;
    // failNext takes precedence, and while it applies the per-operation counts are not touched.
    if (failNext_ > 0) {
      --failNext_;
      code = failNextCode_;
    } else if (auto it = failOps_.find(call.op); it != failOps_.end()) {
      code = it->second.code;
      // A count of 2 fails two calls: it drops to 1, then to 0, where the entry is erased and the
      // third call goes through. A count of -1 skips the countdown. The code was copied above, so
      // erasing is fine.
      if (it->second.times > 0 && --it->second.times == 0) failOps_.erase(it);
    }
    call.failed = code.has_value();
    // Must come before fail(), which marks the last log entry and may run the callback at once.
    calls_.push_back(std::move(call));
    if (code) fail(failed, *code);
    return code.has_value();
  }

  // Resolves the current login to its account. On null the NotAuthenticated answer has already
  // been sent, so callers just return.
  Account* loggedIn(const BackendFailed& failed) {
    Account* me = playerId_.empty() ? nullptr : store_->find(playerId_);
    if (!me) fail(failed, "NotAuthenticated");
    return me;
  }

  void finishLogin(Account* a, bool created, const char* missingCode,
                   std::function<void(const LoginResult&)> done, const BackendFailed& failed) {
    if (!a) return fail(failed, missingCode);
    // The login takes effect here, before the answer is delivered, so a data call made in the same
    // frame already works. A failed login leaves the previous one in place.
    playerId_ = a->playerId;
    LoginResult result{a->playerId, "ticket-" + a->playerId + "-" + std::to_string(++tickets_),
                       created};
    answer([done = std::move(done), result = std::move(result)] { done(result); });
  }

  // Checks run within the request itself, so the last log entry is the one being refused. The
  // callback and error are copied into the posted function because they must outlive this call.
  void fail(const BackendFailed& failed, const std::string& code) {
    if (!calls_.empty()) calls_.back().failed = true;
    BackendError error{code, "fake backend: " + code};
    answer([failed, error] {
      if (failed) failed(error);
    });
  }

  // Callers finish their store changes first, because without a current device the callback runs
  // right here and may call the backend again.
  static void answer(std::function<void()> fn) {
    if (!fn) return;
    if (hasCurrentDevice())
      currentDevice().post(std::move(fn));
    else
      fn();
  }

  std::shared_ptr<FakeBackendStore> store_;
  std::string playerId_;
  std::string title_;
  std::vector<Call> calls_;
  int failNext_ = 0;
  std::string failNextCode_;
  std::map<std::string, OpFailure, std::less<>> failOps_;
  // Shared by login and advert tickets, so no number is given out twice by one client.
  int tickets_ = 0;
  int spins_ = 0;
  std::set<std::string> openTickets_;  // advert tickets issued and not yet used
};

}  // namespace zx::testing
