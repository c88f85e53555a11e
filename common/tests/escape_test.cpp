/*
 * Tests escape_decode under two rule sets, one for the parser and one for the preprocessor, and
 * escape_controls, which writes control characters as three-digit octal. The helpers hand
 * escape_decode a pointer it advances past the escape, so the distance moved gives the number of
 * units the escape used.
 */
#include "common/escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parser's rules and the preprocessor's, as their callers give them.
constexpr escape_rules bytes = {0, 0xff};
// As the tests below show, bytes reads every hex digit and keeps only the low byte, while wide
// stops after three hex digits and keeps the whole value.
constexpr escape_rules wide = {3, 0xFFFFFFFF};

// The value and the number of units the escape took.
std::pair<uint32_t, size_t> decoded(const std::string &text, const escape_rules &rules) {
  const char *p = text.data();
  uint32_t v = escape_decode(p, text.data() + text.size(), rules);
  return {v, size_t(p - text.data())};
}

std::pair<uint32_t, size_t> decoded_wide(const std::string &text, const escape_rules &rules) {
  // Each char becomes one 16-bit unit, which runs the uint16_t form of escape_decode on the same
  // text.
  std::vector<uint16_t> units(text.begin(), text.end());
  const uint16_t *p = units.data();
  uint32_t v = escape_decode(p, units.data() + units.size(), rules);
  return {v, size_t(p - units.data())};
}

TEST(Escape, LettersOctalAndOtherCharacters) {
  for (const escape_rules &rules : {bytes, wide}) {
    EXPECT_EQ(decoded("n", rules), std::make_pair(10u, size_t(1)));
    EXPECT_EQ(decoded("abfnrtv", rules).first, 7u);
    EXPECT_EQ(decoded("0", rules), std::make_pair(0u, size_t(1)));
    // Octal reads at most three digits, so "1234" gives 0123 and leaves the 4.
    EXPECT_EQ(decoded("1234", rules), std::make_pair(0123u, size_t(3)));
    EXPECT_EQ(decoded("78", rules), std::make_pair(7u, size_t(1)));
    EXPECT_EQ(decoded("q", rules), std::make_pair(uint32_t('q'), size_t(1)));
    // With no hex digit after it, "x" gives 0 and uses only itself.
    EXPECT_EQ(decoded("x", rules), std::make_pair(0u, size_t(1)));
  }
  EXPECT_EQ(decoded("\xe9", bytes).first, 0xe9u);
}

TEST(Escape, TheParserTakesEveryHexDigitAndKeepsAByte) {
  // Hex reading stops at "g" after 0x1234, which is cut to 0x34.
  EXPECT_EQ(decoded("x1234g", bytes), std::make_pair(0x34u, size_t(5)));
  EXPECT_EQ(decoded("777", bytes).first, 0xffu);
  EXPECT_EQ(decoded("xAbC", bytes).first, 0xbcu);
}

TEST(Escape, ThePreprocessorTakesThreeHexDigitsAndKeepsTheValue) {
  EXPECT_EQ(decoded_wide("x1234", wide), std::make_pair(0x123u, size_t(4)));
  EXPECT_EQ(decoded_wide("777", wide).first, 0777u);
  EXPECT_EQ(decoded_wide("xfg", wide), std::make_pair(0xfu, size_t(2)));
}

TEST(Escape, DigitsStopAtTheEnd) {
  std::string text = "x12";
  const char *p = text.data();
  // The end pointer sits after "x1", so the 2 is never read.
  EXPECT_EQ(escape_decode(p, text.data() + 2, bytes), 1u);
  EXPECT_EQ(p, text.data() + 2);
}

// Control characters go \ooo, so the text stays on one line; everything
// else, a backslash and bytes above 0x7F too, stands as it is.
TEST(Escape, ControlCharactersGoOctal) {
  const std::pair<std::string, std::string> cases[] = {
      {"main.c", "main.c"},
      {"a\n\tGLOBAL\tzzz\n.c", "a\\012\\011GLOBAL\\011zzz\\012.c"},
      {"cr\r.c", "cr\\015.c"},
      {"del\x7f\x01", "del\\177\\001"},
      {"dir\\x \"q\" \xe9.c", "dir\\x \"q\" \xe9.c"},
      {std::string("nul\0", 4), "nul\\000"},
  };
  for (const auto &[text, shown] : cases) EXPECT_EQ(escape_controls(text), shown) << text;
}

}  // namespace
