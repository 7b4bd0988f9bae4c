#include "server/core/name_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <memory>

namespace zx::server {

namespace {

constexpr UChar32 kBraillePatternBlank = 0x2800;

bool readsAsNothing(UChar32 c) {
  return c == kBraillePatternBlank || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

struct SpoofCheckerCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Configured once, then only read: safe to share between threads.
const USpoofChecker* spoofChecker() {
  static const std::unique_ptr<USpoofChecker, SpoofCheckerCloser> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<USpoofChecker, SpoofCheckerCloser>(uspoof_open(&status));
  }();
  return checker.get();
}

}  // namespace

std::string readableForm(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || !spoofChecker()) return std::string(name);
  const auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  const icu::UnicodeString normal = nfkc->normalize(input, status);
  icu::UnicodeString visible;
  for (int32_t i = 0; i < normal.length();) {
    const UChar32 c = normal.char32At(i);
    i += U16_LENGTH(c);
    if (!readsAsNothing(c)) visible.append(c);
  }
  // The skeleton maps by case (Cyrillic capitals to Latin capitals), so it comes before folding.
  icu::UnicodeString skeleton;
  uspoof_getSkeletonUnicodeString(spoofChecker(), 0, visible, skeleton, &status);
  if (U_FAILURE(status)) return std::string(name);
  skeleton.foldCase();
  std::string out;
  skeleton.toUTF8String(out);
  return out;
}

bool readsBlank(std::string_view name) { return readableForm(name).empty(); }

bool readsLikePlayerId(std::string_view name) {
  // The readable forms of 0-9 and A-F: zero reads as the letter o, one as the letter l.
  constexpr std::string_view kIdDigits = "ol23456789abcdef";
  const std::string form = readableForm(name);
  return form.size() >= 15 && form.size() <= 17 &&
         std::all_of(form.begin(), form.end(),
                     [&](char c) { return kIdDigits.find(c) != std::string_view::npos; });
}

}  // namespace zx::server
