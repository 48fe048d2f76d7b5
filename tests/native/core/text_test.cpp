/*
 * Pins down the conversions between UTF-8 and UTF-16: well-formed text survives a round trip
 * unchanged, while an ill-formed sequence turns into U+FFFD and the valid characters beside it are
 * kept.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Text, RoundTripsFullUnicode) {
  const std::string utf8 = "C:\\Картинки\\sea \xF0\x9F\x8C\x8A.png";
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  EXPECT_EQ(utf16.substr(3, 8), u"Картинки");
  // ".png" takes the last four units, so the pair starts six from the end.
  EXPECT_EQ(utf16[utf16.size() - 6], 0xD83C);  // surrogate pair of U+1F30A
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Text, IllFormedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), std::u16string(u"a\uFFFD"));
  EXPECT_EQ(Utf8ToUtf16("\xE0\x80\xAF"), std::u16string(u"\uFFFD"));  // overlong
  EXPECT_EQ(Utf8ToUtf16("\xFF" "x"), std::u16string(u"\uFFFDx"));
}

}  // namespace
}  // namespace core
