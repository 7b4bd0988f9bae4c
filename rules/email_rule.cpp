/*
 * Checks an address in two steps: find the "@" that ends the local part, then test what follows as
 * a bracketed IPv4 address or as dotted labels. The first character picks how the "@" is found,
 * since a quoted local part may itself contain one. The helpers work on views into the caller's
 * text and copy nothing.
 */
#include "rules/email_rule.h"

#include <cstddef>
#include <string_view>

namespace zx::rules {
namespace {

bool lowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool word(char c) { return lowerOrDigit(c) || (c >= 'A' && c <= 'Z') || c == '_'; }
bool localSymbol(char c) {
  return std::string_view("-!#$%&'*+/=?^`{}|~").find(c) != std::string_view::npos;
}

// A quoted local part: '"', at least one character, then the first unescaped '"' right before '@'.
size_t quotedLocalEnd(std::string_view s) {
  // Starting at 2 leaves room for the opening quote and one character. The result is the index of
  // the "@": 3 for "a"@b.cc.
  for (size_t i = 2; i + 1 < s.size(); ++i)
    if (s[i] == '"' && s[i + 1] == '@' && s[i - 1] != '\\') return i + 1;
  return std::string_view::npos;
}

bool plainLocal(std::string_view s) {
  if (s.empty() || !lowerOrDigit(s.front()) || !lowerOrDigit(s.back())) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      // A dot at either end was refused above, so just doubled dots are left to catch.
      if (i + 1 < s.size() && s[i + 1] == '.') return false;
    } else if (!word(c) && !localSymbol(c)) {
      return false;
    }
  }
  return true;
}

bool ipv4InBrackets(std::string_view s) {
  if (s.size() < 9 || s.front() != '[' || s.back() != ']') return false;
  s = s.substr(1, s.size() - 2);
  int groups = 0;
  size_t digits = 0;
  // Runs one step past the end so that the last group, which no dot follows, is closed and counted
  // too.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      if (digits < 1 || digits > 3) return false;
      ++groups;
      digits = 0;
    } else if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return groups == 4;
}

bool innerLabel(std::string_view s) {
  if (s.empty() || !lowerOrDigit(s.front())) return false;
  for (char c : s)
    if (!word(c) && c != '-') return false;
  return true;
}

bool lastLabel(std::string_view s) {
  if (s.size() < 2 || s.size() > 24 || !lowerOrDigit(s.front()) || !lowerOrDigit(s.back()))
    return false;
  for (char c : s)
    if (!lowerOrDigit(c) && c != '-') return false;
  return true;
}

bool labels(std::string_view s) {
  const size_t lastDot = s.rfind('.');
  if (lastDot == std::string_view::npos || !lastLabel(s.substr(lastDot + 1))) return false;
  std::string_view rest = s.substr(0, lastDot);
  while (true) {
    const size_t dot = rest.find('.');
    // Without a dot, substr(0, npos) takes all that remains, the final inner label. Empty labels
    // fail here, so "a..com" is refused.
    if (!innerLabel(rest.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    rest = rest.substr(dot + 1);
  }
}

}  // namespace

bool isValidEmail(std::string_view email) {
  size_t at;
  if (!email.empty() && email.front() == '"') {
    const size_t end = quotedLocalEnd(email);
    if (end == std::string_view::npos) return false;
    at = end;
  } else {
    at = email.rfind('@');
    if (at == std::string_view::npos || !plainLocal(email.substr(0, at))) return false;
  }
  const std::string_view domain = email.substr(at + 1);
  return ipv4InBrackets(domain) || labels(domain);
}

}  // namespace zx::rules
