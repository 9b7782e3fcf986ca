// The code pages the stand-in holds by table, against the libraries' own
// conversion: every character of each comes back through each way the
// libraries convert, and the rules around lead bytes and default characters
// hold as the platform has them.
#include <gtest/gtest.h>
#include <standin_control.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "text_codec.h"

namespace {

namespace codec = bridge::codec;

const UINT kTableCodePages[] = {932, 936, 949, 950, 1250, 1251};

std::string shown(const std::string& bytes) {
  std::string out;
  char byte[4];
  for (unsigned char b : bytes) std::snprintf(byte, sizeof byte, "%02X ", b), out += byte;
  return out;
}

bool isLead(const CPINFO& info, unsigned b) {
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    if (b >= info.LeadByte[i] && b <= info.LeadByte[i + 1]) return true;
  }
  return false;
}

// Every byte string of one character that the code page could have: each byte
// that is no lead byte, and each lead byte with each trail byte but zero.
std::vector<std::string> everyCode(const CPINFO& info) {
  std::vector<std::string> codes;
  for (unsigned b = 1; b < 256; ++b) {
    if (!isLead(info, b)) {
      codes.push_back(std::string(1, static_cast<char>(b)));
      continue;
    }
    for (unsigned trail = 1; trail < 256; ++trail) codes.push_back({static_cast<char>(b), static_cast<char>(trail)});
  }
  return codes;
}

class TableCodePage : public ::testing::TestWithParam<UINT> {
 protected:
  void SetUp() override {
    standin_reset();
    ASSERT_EQ(standin_set_code_page(GetParam()), 1);
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  }
  void TearDown() override { standin_reset(); }
  CPINFO info = {};
};

// Platform text to Java and back: every byte string that forms a character
// comes to Java as that character by both of the libraries' ways in (whole
// text and text that may be cut), and goes back to the platform exactly, as
// bytes that are that character again.
TEST_P(TableCodePage, EveryCharacterComesBackFromThePlatform) {
  std::vector<bool> seen(0x10000);
  int characters = 0;
  for (const std::string& code : everyCode(info)) {
    const int length = static_cast<int>(code.size());
    WCHAR strict[2] = {};
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, code.data(), length, strict, 2) != 1) continue;
    SCOPED_TRACE(shown(code));
    WCHAR whole[2] = {}, cut[2] = {};
    ASSERT_EQ(codec::platformToUtf16(code.data(), length, whole, 2), 1);
    ASSERT_EQ(codec::cutPlatformToUtf16(code.data(), length, cut, 2), 1);
    EXPECT_EQ(whole[0], strict[0]);
    EXPECT_EQ(cut[0], strict[0]);
    char back[4] = {};
    const int size = codec::utf16ToPlatform(strict, 1, back, 4);
    ASSERT_GT(size, 0) << "the character does not go back";
    WCHAR again[2] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, back, size, again, 2), 1);
    EXPECT_EQ(again[0], strict[0]) << "went back as " << shown(std::string(back, static_cast<size_t>(size)));
    seen[strict[0]] = true;
    ++characters;
  }
  EXPECT_GT(characters, 200) << "hardly a code page";
}

// Java to the platform and back: each UTF-16 unit goes to the platform exactly
// or not at all. One that goes comes back as itself; one that is refused is
// one the platform shows only as a look-alike or as the default character.
TEST_P(TableCodePage, EveryUnitGoesExactlyOrIsRefused) {
  int sent = 0;
  for (unsigned u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    SCOPED_TRACE(u);
    const WCHAR unit = static_cast<WCHAR>(u);
    char bytes[4] = {};
    const int size = codec::utf16ToPlatform(&unit, 1, bytes, 4);
    if (size > 0) {
      WCHAR back[2] = {};
      ASSERT_EQ(codec::platformToUtf16(bytes, size, back, 2), 1);
      EXPECT_EQ(back[0], unit);
      ++sent;
      continue;
    }
    ASSERT_EQ(size, -1);
    char shownAs[4] = {};
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, shownAs, 4, nullptr, &usedDefault);
    ASSERT_GT(n, 0);
    if (usedDefault) {
      EXPECT_EQ(std::string(shownAs, static_cast<size_t>(n)), std::string(1, static_cast<char>(info.DefaultChar[0])));
    } else {
      WCHAR lookAlike[2] = {};
      ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, shownAs, n, lookAlike, 2), 1);
      EXPECT_NE(lookAlike[0], unit) << "refused though the platform holds it";
    }
  }
  EXPECT_GT(sent, 200);
}

INSTANTIATE_TEST_SUITE_P(CodePages, TableCodePage, ::testing::ValuesIn(kTableCodePages),
                         [](const auto& row) { return "cp" + std::to_string(row.param); });

// What the platform answers about each code page.
TEST(TableCodePages, AnswerTheirWidthDefaultAndLeadBytes) {
  const struct {
    UINT codePage;
    UINT widest;
    BYTE leads[5];
  } rows[] = {{932, 2, {0x81, 0x9F, 0xE0, 0xFC, 0}}, {936, 2, {0x81, 0xFE, 0}}, {949, 2, {0x81, 0xFE, 0}},
              {950, 2, {0x81, 0xFE, 0}},           {1250, 1, {0}},                {1251, 1, {0}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.codePage);
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    EXPECT_EQ(GetACP(), r.codePage);
    for (UINT asked : {static_cast<UINT>(CP_ACP), r.codePage}) {
      CPINFO info = {};
      ASSERT_TRUE(GetCPInfo(asked, &info));
      EXPECT_EQ(info.MaxCharSize, r.widest);
      EXPECT_EQ(info.DefaultChar[0], '?');
      EXPECT_EQ(std::memcmp(info.LeadByte, r.leads, sizeof r.leads), 0);
    }
  }
  standin_reset();
  CPINFO info = {};
  EXPECT_FALSE(GetCPInfo(437, &info)) << "a code page the stand-in does not hold";
  EXPECT_EQ(standin_set_code_page(437), 0);
}

// Bytes that form no whole character: the lenient form gives the default
// character, U+30FB for 932 and "?" for the others, and the strict form fails.
// A lead byte takes the byte after it, whatever it is, unless that is a zero
// or the end. The bytes the code page leaves undefined come as private-use
// characters, which the strict form refuses.
TEST(TableCodePages, BytesThatFormNoCharacter) {
  const struct {
    UINT codePage;
    std::string bytes;
    std::u16string lenient;
  } rows[] = {
      {932, "\x81\x20", u"\u30FB"},       // a trail byte out of range is taken with its lead byte
      {932, "\x85\x40", u"\u30FB"},       // a pair the code page leaves empty
      {932, "a\x88", u"a\u30FB"},         // a lead byte at the end
      {932, std::string("\x81\0b", 3), std::u16string(u"\u30FB\0b", 3)},
      {932, "\xA0", u"\uF8F0"},
      {932, "\xFD\xFE\xFF", u"\uF8F1\uF8F2\uF8F3"},
      {936, "\x81\x20", u"?"},
      {936, "\xFF", u"\uF8F5"},
      {949, "\x81\x20", u"?"},
      {950, "\xA1", u"?"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.codePage) + ": " + shown(r.bytes));
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    const int length = static_cast<int>(r.bytes.size());
    WCHAR units[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, r.bytes.data(), length, units, 8), 0);
    const int n = MultiByteToWideChar(CP_ACP, 0, r.bytes.data(), length, units, 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(n)), r.lenient);
  }
  standin_reset();
  ASSERT_EQ(standin_set_code_page(932), 1);
  WCHAR unit = 0;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x81\x45", 2, &unit, 1), 1)
      << "the default character's own bytes are a character";
  EXPECT_EQ(unit, 0x30FB);
}

// Units with several byte forms go as the one the platform prefers, and
// units the code page lacks take the look-alike only when asked for none.
TEST(TableCodePages, GoBackAsThePlatformPrefers) {
  const struct {
    UINT codePage;
    char16_t unit;
    const char* exact;      // null: none
    const char* lookAlike;  // without WC_NO_BEST_FIT_CHARS
  } rows[] = {
      {932, u'\u2252', "\x81\xE0", "\x81\xE0"},  // also 0x8790, which decodes to it
      {932, u'\uFFE2', "\x81\xCA", "\x81\xCA"},  // also 0xEEF9 and 0xFA54
      {932, u'\u00A5', nullptr, "\\"},
      {932, u'\u00FC', nullptr, "u"},
      {932, u'\u20AC', nullptr, "?"},
      {950, u'\u2550', "\xF9\xF9", "\xF9\xF9"},  // also 0xA2A4
      {1250, u'\u00C6', nullptr, "A"},
      {1251, u'\u00E4', nullptr, "a"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.codePage) + ": " + std::to_string(r.unit));
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    const WCHAR unit = r.unit;
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, 4, nullptr, &usedDefault);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), r.exact != nullptr ? r.exact : "?");
    EXPECT_EQ(usedDefault, r.exact == nullptr);
    n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, 4, nullptr, &usedDefault);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), r.lookAlike);
    char sent[4] = {};
    EXPECT_EQ(codec::utf16ToPlatform(&unit, 1, sent, 4) > 0, r.exact != nullptr);
  }
}

// The control API's exact test, which the test kit asks before it arranges a text.
TEST(TableCodePages, FirstUnheldUnitIsFound) {
  const struct {
    UINT codePage;
    std::u16string text;
    int first;
  } rows[] = {{932, u"\u30EC\u30B7\u30FC\u30C8", -1}, {932, u"ab\u00A5c", 2},  {1252, u"B\u00FCro \u03A9", 5},
              {1251, u"\u0416\u00FC", 1},            {65001, u"a\U0001F5A8", -1}, {65001, u"a" + std::u16string(1, char16_t(0xD800)), 1},
              {932, u"a\U0001F5A8", 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.codePage);
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    EXPECT_EQ(standin_first_unheld(reinterpret_cast<const uint16_t*>(r.text.data()), static_cast<int>(r.text.size())),
              r.first);
  }
  standin_reset();
}

}  // namespace
