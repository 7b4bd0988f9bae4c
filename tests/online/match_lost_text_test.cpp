// What a match that ended with its connection tells the player: how it ended, and only what the
// server's balance shows of the stake and a prize.
#include <gtest/gtest.h>

#include "game/online/match_lost_text.h"

namespace zx::online {
namespace {

// `says` and `never` hold fragments, not whole texts, so wording between them may change without
// breaking a case. `coinsNow` stays empty when the server could not be asked.
struct Case {
  const char* what;
  // In the table below `{true, 500, 4500}` reads as closed by the server, a stake of 500 and 4 500
  // coins left after it; -1 in the last place means that balance is unknown.
  MatchLoss loss;
  std::optional<int64_t> coinsNow;
  std::vector<const char*> says, never;
};

// A prize may be named only from a rise over the balance after the stake: 5 500 - 4 500 gives "1
// 000 more". An equal balance means no prize, and a lower or incomparable one is stated without a
// conclusion.
TEST(MatchLostText, SaysHowTheMatchEndedAndWhatTheServerBooked) {
  const std::vector<Case> cases = {
      {"the server stopped and paid the prize",
       {true, 500, 4500},
       5500,
       {"server closed the connection", "balance on the server is 5 500 coins",
        "1 000 more than after the stake of 500 coins", "places the server saw"},
       {"no prize", "lost and", "not returned"}},
      {"the server stopped, no prize",
       {true, 500, 4500},
       4500,
       {"server closed the connection", "4 500 coins", "stake of 500 coins stays paid",
        "no prize was booked"},
       {"more than"}},
      {"the connection was lost and the server cannot be asked",
       {false, 500, 4500},
       std::nullopt,
       {"connection to the game server was lost", "could not say what it booked",
        "stake of 500 coins stays paid", "after the next login"},
       {"balance", "no prize was booked"}},
      {"a balance lower than after the stake is only stated",
       {false, 500, 4500},
       4000,
       {"balance on the server is 4 000 coins."},
       {"prize", "more than"}},
      {"no balance at the start to compare with",
       {true, 500, -1},
       7000,
       {"balance on the server is 7 000 coins."},
       {"prize", "more than"}},
  };
  for (const auto& c : cases) {
    const std::string text = matchLostText(c.loss, c.coinsNow);
    for (const char* s : c.says)
      EXPECT_NE(text.find(s), std::string::npos) << c.what << ": " << text;
    for (const char* s : c.never)
      EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << text;
    // Checked outside the table because this sentence must close the message whatever the loss and
    // the balance were.
    EXPECT_NE(text.find("The game now logs in again."), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zx::online
