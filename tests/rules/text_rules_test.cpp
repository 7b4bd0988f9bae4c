// The text rules that the game and the server share: what decodes, what may name a player, what
// a typed name becomes, and which e-mail addresses the registration takes.
#include "rules/text_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/email_rule.h"

namespace zx::rules {
namespace {

TEST(TextRules, DecodingControlsAndHiddenCharacters) {
  struct Case {
    std::string text;
    bool utf8, clean, printable, controls;
  };
  const Case cases[] = {
      {"", true, true, true, false},
      {"Ada", true, true, true, false},
      {"Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x8E\xB2", true, true, true, false},  // 2, 3 and 4 bytes
      {"a\x01"
       "b",
       true, false, false, true},
      {"a\x7F", true, false, false, true},
      {"a\xC2\x85", true, false, false, true},               // U+0085, a C1 control
      {"\xE2\x80\x8Ename", true, true, false, false},        // U+200E, left-to-right mark
      {"\xE2\x80\xAEname", true, true, false, false},        // U+202E, right-to-left override
      {"a\xEF\xBB\xBF", true, true, false, false},           // U+FEFF
      {"\xC2\xAD", true, true, false, false},                // U+00AD, soft hyphen
      {"\xC3(", false, false, false, false},                 // a sequence cut short
      {"\xC0\xAF", false, false, false, false},              // overlong
      {"\xED\xA0\x80", false, false, false, false},          // a surrogate
      {"\xF4\x90\x80\x80", false, false, false, false},      // past U+10FFFF
      {"\x80", false, false, false, false},                  // a lone continuation byte
      {"\xF8\x88\x80\x80\x80", false, false, false, false},  // no lead byte of UTF-8
      {"\xC3(\x01", false, false, false, true},              // malformed, and a control after it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidUtf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(isCleanName(c.text), c.clean) << c.text;
    EXPECT_EQ(isPrintableName(c.text), c.printable) << c.text;
    EXPECT_EQ(hasControlChars(c.text), c.controls) << c.text;
  }
}

TEST(TextRules, CountsCharactersNotBytes) {
  EXPECT_EQ(codePointCount(""), 0u);
  EXPECT_EQ(codePointCount("secret"), 6u);
  EXPECT_EQ(codePointCount("s\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2"), 4u);
}

TEST(PlayerNameRule, TrimsAndAcceptsWhatTheServerAcceptsAsADisplayName) {
  struct Case {
    std::string typed;
    std::optional<std::string> accepted;
  };
  const Case cases[] = {
      {"Ada", "Ada"},
      {"  Ada Lovelace \t", "Ada Lovelace"},
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {" " + std::string(64, 'x') + " ", std::string(64, 'x')},
      {"", std::nullopt},
      {" ", std::nullopt},
      {std::string(65, 'x'), std::nullopt},
      {"a\x01"
       "b",
       std::nullopt},
      {"a\x7F", std::nullopt},
      {"\xE2\x80\x8Ename", std::nullopt},  // U+200E, left-to-right mark
      {"\xE2\x80\xAEname", std::nullopt},  // U+202E, right-to-left override
      {"a\xEF\xBB\xBF", std::nullopt},     // U+FEFF
      {"\xC3(", std::nullopt},             // broken UTF-8
      {"\xC0\xAF", std::nullopt},          // overlong
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceptedPlayerName(c.typed), c.accepted) << c.typed;
    if (c.accepted) {
      EXPECT_TRUE(isPrintableName(*c.accepted) && c.accepted->size() <= kMaxPlayerNameBytes)
          << c.typed;
    }
  }
}

TEST(EmailRule, AcceptsAndRefusesAsTheFormSays) {
  const std::pair<const char*, bool> cases[] = {
      {"ada@example.com", true},
      {"a.b-c+d@mail.example.co", true},
      {"x@[192.168.0.1]", true},
      {"\"ada lovelace\"@example.com", true},
      {"1@a.io", true},
      {"aDa@example.com", true},   // word characters inside the local part
      {"ada@example.COM", false},  // upper case in the last label
      {"ada@Example.com", false},
      {"Ada@example.com", false},  // starts with an upper-case letter
      {"ada.@example.com", false},
      {"a..b@example.com", false},
      {".ada@example.com", false},
      {"ada@example", false},
      {"ada@example.c", false},
      {"ada@-example.com", false},
      {"ada@example.com-", false},
      {"ada@example..com", false},
      {"ada@b@example.com", false},
      {"ada@example.abcdefghijklmnopqrstuvwxy", false},  // 25 characters
      {"ada@example.abcdefghijklmnopqrstuvwx", true},    // 24
      {"ada@exa mple.com", false},
      {"ada@[1.2.3]", false},
      {"ada@[1.2.3.4.5]", false},
      {"ada@[1234.1.1.1]", false},
      {"\"ada\\\"@example.com", false},  // the closing quote is escaped
      {"", false},
      {"@example.com", false},
      {"ada@", false},
  };
  for (auto [email, valid] : cases) EXPECT_EQ(isValidEmail(email), valid) << email;
}

}  // namespace
}  // namespace zx::rules
