// Text across the Java boundary: the codec on its own, the stand-in's code
// page, and a table of strings through every method of both libraries that
// takes or gives a string.
#include <gtest/gtest.h>
#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge_conventions.h"
#include "bridge_test.h"
#include "heap_accounting.h"
#include "test_jni_env.h"

namespace {

// --- what the tests expect, worked out here rather than by the code under test ---

// Modified UTF-8 as the JVM holds it: every UTF-16 unit on its own, U+0000 as C0 80.
std::string mutf8(const std::u16string& units) {
  std::string out;
  for (char16_t c : units) {
    const unsigned u = c;
    // U+0000 fails this test on purpose and takes the two-byte branch, which gives 0xC0 + 0 and
    // 0x80 + 0.
    if (u >= 1 && u <= 0x7F) {
      out += static_cast<char>(u);
    } else if (u <= 0x7FF) {
      // For U+00FC, 0xFC >> 6 is 3 and 0xFC % 64 is 0x3C, which gives the bytes C3 BC.
      out += static_cast<char>(0xC0 + (u >> 6));
      out += static_cast<char>(0x80 + (u % 64));
    } else {
      // For U+20AC the three parts are 2, 2 and 0x2C, which gives E2 82 AC. Surrogates come
      // through here as well, so a pair takes six bytes and not the four of standard UTF-8.
      out += static_cast<char>(0xE0 + (u >> 12));
      out += static_cast<char>(0x80 + (u >> 6) % 64);
      out += static_cast<char>(0x80 + (u % 64));
    }
  }
  return out;
}

// The published Windows-1252 table for 0x80-0x9F; the undefined bytes as the platform converts them.
const char16_t kCp1252[32] = {
    u'\u20AC', 0x0081,    u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x008D,    u'\u017D', 0x008F,
    0x0090,    u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x009D,    u'\u017E', u'\u0178',
};

// Outside 0x80 to 0x9F a Windows-1252 byte has the number of its character: 0xFC is U+00FC, while
// 0x80 goes through the table to U+20AC.
char16_t unitOfByte(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : b; }

std::u16string fromAnsi(const std::string& bytes) {
  std::u16string out;
  // Where char is signed, 0x80 would arrive as -128; the cast brings it back into the range that
  // the table lookup expects.
  for (char b : bytes) out += unitOfByte(static_cast<unsigned char>(b));
  return out;
}

// The Windows-1252 bytes of a text, when every unit has one.
std::optional<std::string> toAnsi(const std::u16string& units) {
  // The reverse of unitOfByte, built once on first use, with -1 for a unit that has no byte. The
  // loop starts at 1, so U+0000 has none and a text that contains it is refused.
  static const std::vector<int> byteOfUnit = [] {
    std::vector<int> table(0x10000, -1);
    for (int b = 1; b < 256; ++b) table[unitOfByte(static_cast<unsigned char>(b))] = b;
    return table;
  }();
  std::string out;
  for (char16_t c : units) {
    // One unit without a byte refuses the whole text. The empty text gives an empty string, which
    // is different from no result.
    if (byteOfUnit[c] < 0) return std::nullopt;
    out += static_cast<char>(byteOfUnit[c]);
  }
  return out;
}

// Units that platform text can hold at all: no U+0000, surrogates only in high-low pairs.
bool isPlainText(const std::u16string& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c == 0) return false;
    if (c >= 0xDC00 && c < 0xE000) return false;
    if (c >= 0xD800 && c < 0xDC00) {
      // The check for the end comes first and guards the read of units[i + 1]. For D83D DDA8 the
      // high half finds its partner and the index skips it; looked at alone in the next round,
      // DDA8 would be refused.
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return false;
      ++i;
    }
  }
  return true;
}

std::string everyHighByte() {
  std::string bytes;
  // The counter is an int because an unsigned char could not pass 0xFF, and the loop would not
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Makes text readable in failure messages: printable ASCII stays as it is and other bytes become
// escapes, so the UTF-8 for a u umlaut shows as \xc3\xbc.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char b : bytes) {
    const auto v = static_cast<unsigned char>(b);
    if (v >= 0x20 && v < 0x7F) {
      out += b;
    } else {
      out += "\\x";
      out += digits[v >> 4];
      out += digits[v & 15];
    }
  }
  return out;
}

// --- the codec ---

struct Encoding {
  const char* what;
  std::u16string units;
  std::string modified;
};

TEST(ModifiedUtf8, EncodesEveryUnitOnItsOwn) {
  const Encoding rows[] = {
      {"empty", u"", ""},
      {"ASCII", u"A~", "A~"},
      {"U+0000 as two bytes", std::u16string(1, u'\0'), "\xC0\x80"},
      {"last one-byte", u"\u007F", "\x7F"},
      {"first two-byte", u"\u0080", "\xC2\x80"},
      {"umlaut", u"\u00FC", "\xC3\xBC"},
      {"last two-byte", u"\u07FF", "\xDF\xBF"},
      {"first three-byte", u"\u0800", "\xE0\xA0\x80"},
      {"euro sign", u"\u20AC", "\xE2\x82\xAC"},
      {"last unit", u"\uFFFF", "\xEF\xBF\xBF"},
      {"emoji as two surrogates", u"\U0001F5A8", "\xED\xA0\xBD\xED\xB6\xA8"},
      {"lone surrogate", std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},
  };
  for (const Encoding& r : rows) {
    SCOPED_TRACE(r.what);
    // Three bytes is the most a unit can take, plus one for the zero. The X filling makes sure
    // that a zero found at the end was written by the encoder.
    std::vector<char> out(3 * r.units.size() + 1, 'X');
    const auto* units = reinterpret_cast<const WCHAR*>(r.units.data());
    char* end = bridge::codec::encodeModifiedUtf8(units, r.units.size(), out.data());
    // The returned pointer stands on the terminating zero, not past it, so the range up to it is
    // the text alone.
    EXPECT_EQ(std::string(out.data(), end), r.modified);
    EXPECT_EQ(*end, '\0');
    // The size leaves the terminating zero out; a caller that allocates by it has to add one.
    EXPECT_EQ(bridge::codec::modifiedUtf8Size(units, r.units.size()), r.modified.size());
  }
}

struct Decoding {
  const char* what;
  std::string modified;
  std::optional<std::u16string> units;  // none: refused as no text the platform can hold
};

TEST(ModifiedUtf8, DecodesOnlyTextThePlatformCanHold) {
  const std::u16string none;
  // Several refused rows are bytes that a lenient decoder would turn into text: C0 AF works out to
  // 0x2F, the slash, and E0 9F BF to U+07FF, which fits in two bytes. In the row with a lead byte
  // before ASCII the literal is split, because the compiler would otherwise take the A as a
  // further digit of the hex escape.
  const Decoding rows[] = {
      {"empty", "", u""},
      {"ASCII", "Office", u"Office"},
      {"umlaut", "B\xC3\xBCro", u"B\u00FCro"},
      {"first two-byte", "\xC2\x80", u"\u0080"},
      {"last three-byte", "\xEF\xBF\xBF", u"\uFFFF"},
      {"surrogate pair", "\xED\xA0\xBD\xED\xB6\xA8", u"\U0001F5A8"},
      {"U+0000", "a\xC0\x80z", std::nullopt},
      {"overlong slash", "a\xC0\xAF", std::nullopt},
      {"overlong two-byte", "\xC1\xBF", std::nullopt},
      {"overlong three-byte", "\xE0\x9F\xBF", std::nullopt},
      {"four-byte form", "\xF0\x9F\x96\xA8", std::nullopt},
      {"stray continuation byte", "a\x80", std::nullopt},
      {"ends after a lead byte", "B\xC3", std::nullopt},
      {"ends inside three bytes", "\xE2\x82", std::nullopt},
      {"lead byte then ASCII", "\xC3"
                               "A",
       std::nullopt},
      {"lone high surrogate", "a\xED\xA0\x80z", std::nullopt},
      {"high surrogate at the end", "a\xED\xA0\x80", std::nullopt},
      {"lone low surrogate", "\xED\xB6\xA8", std::nullopt},
      {"low before high", "\xED\xB6\xA8\xED\xA0\xBD", std::nullopt},
      {"two high surrogates", "\xED\xA0\xBD\xED\xA0\xBD\xED\xB6\xA8", std::nullopt},
      {"byte 0xFF", "\xFF", std::nullopt},
  };
  for (const Decoding& r : rows) {
    SCOPED_TRACE(r.what);
    // A text has at most as many units as bytes, so the byte count is always room enough and
    // kTooLong cannot come up here. The extra place keeps its mark 0xBEEF unless the decoder
    // writes too far.
    std::vector<WCHAR> out(r.modified.size() + 1, 0xBEEF);
    const long n = bridge::codec::decodeModifiedUtf8(r.modified.c_str(), out.data(), r.modified.size());
    if (r.units) {
      // Must stop the test on failure: a negative n would be used below as an offset and as an
      // index.
      ASSERT_GE(n, 0);
      EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), *r.units);
      EXPECT_EQ(out[static_cast<size_t>(n)], 0xBEEF) << "written past the text";
    } else {
      EXPECT_EQ(n, bridge::codec::kNotText);
    }
  }
}

TEST(ModifiedUtf8, WritesNothingPastTheRoom) {
  // The eight units are four letters, a space, the euro sign and the two halves of the emoji, in
  // 15 bytes of modified UTF-8.
  const std::string modified = mutf8(u"B\u00FCro \u20AC\U0001F5A8");  // 8 units
  // Room 7 is the telling case: the high surrogate would still fit and its low half would not. The
  // answer is kTooLong, not a shortened text.
  for (size_t room = 0; room <= 8; ++room) {
    SCOPED_TRACE(room);
    std::vector<WCHAR> out(room + 1, 0xBEEF);
    const long n = bridge::codec::decodeModifiedUtf8(modified.c_str(), out.data(), room);
    EXPECT_EQ(n, room < 8 ? bridge::codec::kTooLong : 8);
    EXPECT_EQ(out[room], 0xBEEF);
  }
}


// The scan reads whole words: at every alignment of the text in its block, and
// with a high byte at every place of the first and the last word, it finds the
// end and the high byte, and reads nothing past the text (a heap block that
// ends with the text, so that AddressSanitizer sees any read beyond it).
TEST(Scan, FindsEndAndHighByteAtEveryAlignmentAndPlace) {
  const size_t kWord = 8;
  // Sixteen offsets, two words' worth, so that the text starts at each place within a word
  // whatever alignment the block itself has.
  for (size_t align = 0; align < 2 * kWord; ++align) {
    for (size_t length = 0; length <= 9 * kWord; ++length) {
      std::vector<long> places{-1};  // -1: all ASCII
      for (size_t at = 0; at < length; ++at) {
        // Places in the middle are left out to keep the number of runs down. At length 72 these
        // are 8 to 63, so the first and the last eight bytes remain.
        if (at < kWord || at + kWord >= length) places.push_back(static_cast<long>(at));
      }
      for (long at : places) {
        for (bool terminated : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "align " << align << ", length " << length << ", high byte at " << at
                                            << (terminated ? "" : ", no zero within the limit"));
          // Without a terminator the block ends with the last character, so a read of even one
          // byte more is outside it.
          std::unique_ptr<char[]> block(new char[align + length + (terminated ? 1 : 0)]);
          char* text = block.get() + align;
          std::memset(text, 0x7F, length);  // every low bit set: only the top bit may count
          if (at >= 0) text[at] = static_cast<char>(0x80);
          if (terminated) text[length] = '\0';
          const bool ascii = at < 0;
          // The limit equals the length, so the scan has to stop by count alone; in the
          // unterminated runs there is no zero to find.
          const bridge::codec::Scan limited = bridge::codec::scan(text, length);
          EXPECT_EQ(limited.length, length);
          EXPECT_EQ(limited.ascii, ascii);
          // The form without a limit finds its end by the zero alone and must not be given an
          // unterminated text.
          if (!terminated) continue;
          const bridge::codec::Scan whole = bridge::codec::scan(text);
          EXPECT_EQ(whole.length, length);
          EXPECT_EQ(whole.ascii, ascii);
          // The limit now takes in the zero as well, so the zero ends the scan one byte before the
          // limit would.
          const bridge::codec::Scan roomy = bridge::codec::scan(text, length + 1);
          EXPECT_EQ(roomy.length, length);
          EXPECT_EQ(roomy.ascii, ascii);
        }
      }
    }
  }
}
// Where the processor has SSE2 the scan ORs sixty-four bytes a round: a high
// byte at every place of texts up to three rounds and a tail long, at every
// alignment, in a block that ends with the text.
TEST(Scan, FindsAHighByteAnywhereInLongTexts) {
  for (size_t align = 0; align < 16; ++align) {
    // The lengths lie just under, on and just over one round of 64 bytes and around two rounds;
    // 200 is three rounds and a tail of eight.
    for (size_t length : {63, 64, 65, 127, 128, 200}) {
      std::unique_ptr<char[]> block(new char[align + length + 1]);
      char* text = block.get() + align;
      std::memset(text, 0x7F, length);
      text[length] = '\0';
      for (size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(::testing::Message() << "align " << align << ", length " << length << ", high byte at " << at);
        // Set for one step and put back below, so that there is exactly one high byte to find and
        // no other can hide a miss.
        text[at] = static_cast<char>(0x80);
        EXPECT_FALSE(bridge::codec::scan(text).ascii);
        EXPECT_FALSE(bridge::codec::scan(text, length).ascii);
        text[at] = 0x7F;
      }
      EXPECT_TRUE(bridge::codec::scan(text).ascii);
    }
  }
}

// The encoder and the decoder take runs of ASCII eight at a time: one unit that
// is not plain ASCII at every place of a text, the text at every alignment in
// a block that ends with it, both ways and with a room one short.
TEST(ModifiedUtf8, RunsOfAsciiGiveWayToAnyOtherUnitAtEveryPlace) {
  // Taken by their low bytes alone, U+0100 and U+FF01 would be 0x00 and 0x01 and look like ASCII.
  // They show that a run is ended by the whole 16-bit unit.
  const struct {
    const char* what;
    std::u16string unit;
  } others[] = {
      {"U+0000", std::u16string(1, u'\0')}, {"U+0080", u"\u0080"},           {"umlaut", u"\u00FC"},
      {"U+0100", u"\u0100"},                {"U+FF01", u"\uFF01"},           {"euro sign", u"\u20AC"},
      {"surrogate pair", u"\U0001F5A8"},    {"lone surrogate", std::u16string(1, char16_t(0xDC00))},
  };
  for (const auto& o : others) {
    for (size_t length = 1; length <= 24; ++length) {
      // The pair is two units long, so its last place is one earlier; the text keeps its length
      // whatever is put in.
      for (size_t at = 0; at + o.unit.size() <= length; ++at) {
        std::u16string text(length, u'a');
        text.replace(at, o.unit.size(), o.unit);
        text[0] = u'\u007F';  // the widest of ASCII, first
        const std::string modified = mutf8(text);
        for (size_t align = 0; align < 8; ++align) {
          SCOPED_TRACE(::testing::Message() << o.what << " at " << at << " of " << length << ", align " << align);
          // Blocks are cut to exact size on both sides of the conversion, so that a step of eight
          // that runs over the end leaves the block.
          std::unique_ptr<WCHAR[]> units(new WCHAR[align + length]);
          std::memcpy(units.get() + align, text.data(), 2 * length);
          std::unique_ptr<char[]> encoded(new char[modified.size() + 1]);
          char* end = bridge::codec::encodeModifiedUtf8(units.get() + align, length, encoded.get());
          ASSERT_EQ(hex(std::string(encoded.get(), end)), hex(modified));

          std::unique_ptr<char[]> in(new char[align + modified.size() + 1]);
          std::memcpy(in.get() + align, modified.c_str(), modified.size() + 1);
          std::unique_ptr<WCHAR[]> decoded(new WCHAR[length]);
          // This form is told how many bytes there are, and the room is exactly the number of
          // units, so a correct decode fills it to the last place.
          const long n = bridge::codec::decodeModifiedUtf8(in.get() + align, modified.size(), decoded.get(), length);
          // Judged from the finished text and not from the row. With the pair at place 0, its high
          // half has been replaced by U+007F, and the lone low surrogate that remains has to be
          // refused.
          if (isPlainText(text)) {
            ASSERT_EQ(n, static_cast<long>(length));
            ASSERT_EQ(std::u16string(decoded.get(), decoded.get() + length), text);
            // All of the input is good here and the room alone is one unit short, so the answer
            // has to be kTooLong and not kNotText.
            ASSERT_EQ(bridge::codec::decodeModifiedUtf8(in.get() + align, modified.size(), decoded.get(), length - 1),
                      bridge::codec::kTooLong);
          } else {
            ASSERT_EQ(n, bridge::codec::kNotText);
          }
        }
      }
    }
  }
  // Bytes that are no modified UTF-8, alone among ASCII, are found wherever they stand.
  for (const std::string bad : {"\x80", "\xC3", "\xE2\x82", "\xF0", "\xFF"}) {
    for (size_t length = 1; length <= 24; ++length) {
      for (size_t at = 0; at + bad.size() <= length; ++at) {
        SCOPED_TRACE(::testing::Message() << hex(bad) << " at " << at << " of " << length);
        std::string modified(length, 'a');
        // Replaces as many bytes as it puts in, so the length stays and the room is enough; a
        // refusal can come from the bad bytes alone. A lead byte such as C3 is followed by an a or
        // by the end, and neither completes it.
        modified.replace(at, bad.size(), bad);
        std::vector<WCHAR> decoded(length);
        ASSERT_EQ(bridge::codec::decodeModifiedUtf8(modified.c_str(), length, decoded.data(), length),
                  bridge::codec::kNotText);
      }
    }
  }
}

// --- the stand-in's code page, which the libraries are tested against ---

TEST(StandInCodePage, EveryByteIsOneCharacterBothWays) {
  EXPECT_EQ(GetACP(), 1252u);
  // Zero is left out because it ends a string; the other 255 bytes must each give one unit and
  // come back as the same byte.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char in[2] = {static_cast<char>(b), '\0'};
    WCHAR unit = 0;
    // The strict flag is set, yet 0x81 and the other undefined bytes must pass too, as the units
    // that the table above gives for them.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, in, 1, &unit, 1), 1);
    EXPECT_EQ(unit, unitOfByte(static_cast<unsigned char>(b)));
    char back = 0;
    // Starts as TRUE so that the FALSE expected below must have been written by the call.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &unit, 1, &back, 1, nullptr, &usedDefault), 1);
    EXPECT_EQ(back, in[0]);
    EXPECT_FALSE(usedDefault);
  }
}

// The questions take no lock, yet the call log counts them, from any thread, until a reset.
TEST(StandInCodePage, QuestionsCountInTheCallLog) {
  // The counts are shared by the whole process, so exact numbers need a fresh start: four threads
  // with 1000 rounds make 4000 calls of each function.
  standin_reset();
  CPINFO info;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&info] {
      for (int i = 0; i < 1000; ++i) {
        // Each thread fills a record of its own, so that the call log is what the threads share
        // here and not the answer.
        CPINFO mine;
        GetACP();
        GetCPInfo(CP_ACP, &mine);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(standin_call_count("GetACP"), 4000);
  EXPECT_EQ(standin_call_count("GetCPInfo"), 4000);
  standin_set_success_flag("GetCPInfo", 0);
  // A call that is made to fail is counted like any other, hence 4001 below.
  EXPECT_FALSE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(standin_call_count("GetCPInfo"), 4001);
  standin_reset();
  EXPECT_EQ(standin_call_count("GetACP"), 0);
  EXPECT_EQ(standin_call_count("GetCPInfo"), 0);
  EXPECT_TRUE(GetCPInfo(CP_ACP, &info)) << "a reset clears the switch";
}

TEST(StandInCodePage, CountsSizesAndTerminatorsAsThePlatformDoes) {
  WCHAR wide[8] = {};
  // With length -1 the text runs to its zero, which is then counted and copied: a, the euro sign
  // and the zero make 3. With an explicit 2 no terminator is added.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80", -1, nullptr, 0), 3) << "the zero counts";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80", 2, nullptr, 0), 2);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80", -1, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide, wide + 3), std::u16string(u"a\u20AC\0", 3));
  // Too little room gives 0, not the count of what did fit, so a caller cannot take a partial
  // result for a whole one.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0) << "no room";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8), 0);

  // U+03A9 is the unit without a byte in Windows-1252, so it decides whether a default character
  // is used.
  const WCHAR text[] = {'a', 0x20AC, 0x03A9, 0};
  char bytes[8] = {};
  BOOL usedDefault = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &usedDefault), 4);
  EXPECT_TRUE(usedDefault) << "the size query tells too";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, bytes, 8, "#", &usedDefault), 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("a\x80#\0", 4));
  // Two units stop short of the omega, so the flag left TRUE by the calls before must now be
  // cleared.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, 2, bytes, 8, nullptr, &usedDefault), 2);
  EXPECT_FALSE(usedDefault) << "cleared when no default character was used";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, bytes, 2, nullptr, nullptr), 0) << "no room";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0x80, text, 3, bytes, 8, nullptr, nullptr), 0) << "a flag it does not know";
}

// Without being told otherwise the platform puts look-alikes in; the
// libraries' refusals of these characters below show that they tell it.
TEST(StandInCodePage, FitsLookAlikesOnlyWhenNotToldOtherwise) {
  const struct {
    char16_t unit;
    char lookAlike;
  } rows[] = {{u'\u221E', '8'}, {u'\uFF02', '"'}, {u'\u2212', '-'}, {u'\u03A9', 'O'},
              {u'\u0100', 'A'}, {u'\u0142', 'l'}, {u'\u3000', ' '}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.unit));
    const WCHAR unit = r.unit;
    char byte = 0;
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &unit, 1, &byte, 1, nullptr, &usedDefault), 1);
    EXPECT_EQ(byte, r.lookAlike);
    // The flag stays FALSE although the omega has become an O: a best fit does not count as a
    // default character. A caller that wants exact text therefore has to pass WC_NO_BEST_FIT_CHARS
    // as well as ask this question.
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1, nullptr, &usedDefault), 1);
    EXPECT_EQ(byte, '?');
    EXPECT_TRUE(usedDefault);
  }
}

// UTF-8 as the platform documents it: WideCharToMultiByte takes no flag but
// WC_ERR_INVALID_CHARS, and neither a default character nor the question
// whether one was used, whether asked for CP_UTF8 or for an ANSI code page that is UTF-8.
TEST(StandInCodePage, Utf8RefusesTheArgumentsThePlatformRefusesThere) {
  standin_reset();
  ASSERT_EQ(standin_set_code_page(65001), 1);
  EXPECT_EQ(GetACP(), 65001u);
  // One byte for the B, two for U+00FC and four for the surrogate pair make the 7 bytes expected
  // below.
  const WCHAR text[] = {'B', 0x00FC, 0xD83D, 0xDDA8};
  // The lone surrogate is refused under WC_ERR_INVALID_CHARS. Without the flag it becomes U+FFFD,
  // three bytes, which with the a and the b makes 5.
  const WCHAR lone[] = {'a', 0xD800, 'b'};
  char bytes[16] = {};
  BOOL usedDefault = FALSE;
  // The same answers are wanted for both names of the code page, since CP_ACP stands for 65001
  // while it is set here.
  for (UINT codePage : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8)}) {
    SCOPED_TRACE(codePage);
    EXPECT_EQ(WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, 4, bytes, 16, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, 4, bytes, 16, nullptr, &usedDefault), 0);
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, 4, bytes, 16, "?", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(codePage, WC_ERR_INVALID_CHARS, text, 4, nullptr, 0, nullptr, nullptr), 7);
    ASSERT_EQ(WideCharToMultiByte(codePage, WC_ERR_INVALID_CHARS, text, 4, bytes, 16, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(bytes, 7), "B\xC3\xBC\xF0\x9F\x96\xA8");
    EXPECT_EQ(WideCharToMultiByte(codePage, WC_ERR_INVALID_CHARS, lone, 3, bytes, 16, nullptr, nullptr), 0);
    ASSERT_EQ(WideCharToMultiByte(codePage, 0, lone, 3, bytes, 16, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(bytes, 5), "a\xEF\xBF\xBD" "b");
  }
  standin_reset();
  // After the reset the ANSI code page is no longer UTF-8, so the flag that was required a moment
  // ago is now refused.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, text, 2, bytes, 16, nullptr, nullptr), 0)
      << "only for UTF-8";
}

// A character cut short is no character to the strict form, and the default
// character to the lenient one, in every code page that has such characters.
TEST(StandInCodePage, CutCharactersFormNoCharacter) {
  const struct {
    UINT codePage;
    const char* cut;
    WCHAR defaultUnit;
    UINT widest;
  } rows[] = {{932, "a\x88", 0x30FB, 2},
              {65001, "a\xC3", 0xFFFD, 4},
              {65001, "a\xE5\x8D", 0xFFFD, 4},
              {65001, "a\xF0\x9F\x96", 0xFFFD, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(hex(r.cut));
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    const int length = static_cast<int>(std::strlen(r.cut));
    WCHAR units[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, r.cut, length, units, 4), 0);
    // The a and one default unit make 2, however many bytes the cut character has left: F0 9F 96
    // gives one unit, not three.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, r.cut, length, units, 4), 2);
    EXPECT_EQ(units[1], r.defaultUnit);
    CPINFO info = {};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    // The widest character of the code page in bytes, by which a caller can size a buffer: 2 for
    // 932 and 4 for UTF-8.
    EXPECT_EQ(info.MaxCharSize, r.widest);
  }
}

// --- every method that takes or gives a string ---

class TextTest : public BridgeTest {
 public:
  static std::string lastText(const char* function) {
    char buffer[1024] = {};
    const int n = standin_last_text(function, buffer, sizeof buffer);
    // A negative length means that no text was recorded. The words in its place let a comparison
    // fail readably instead of against an empty text.
    return n < 0 ? "(none)" : buffer;
  }
};

// A method that hands a name from Java to the platform.
struct Taker {
  const char* method;
  const char* platformFunction;
  // True for a method that must take no heap memory at all; the others only have to give back what
  // they took.
  bool heapFree;
  // Receives the name in the platform's own bytes, so the lookup by the method succeeds when
  // exactly these bytes arrive.
  void (*arrange)(const std::string& platformName);
  jint (*call)(JNIEnv* env, jstring name);
};

// The lambdas capture nothing, since the fields are plain function pointers. A method added here
// runs through the tests of exact and of refused names alike.
const Taker kTakers[] = {
    {"openPrinter", "OpenPrinterA", false, [](const std::string& n) { standin_add_printer(n.c_str(), 0); },
     [](JNIEnv* env, jstring n) { return Java_pallomet_Pallomet_openPrinter(env, nullptr, n); }},
    {"findWindow", "FindWindowA", true, [](const std::string& n) { standin_add_window(n.c_str(), "title"); },
     [](JNIEnv* env, jstring n) { return Java_korrin_Korrin_findWindow(env, nullptr, n); }},
};

// A method that hands platform text to Java.
struct Giver {
  const char* method;
  bool heapFree;
  // Arranges the text and makes the call in one step. It is given the fixture, which it needs for
  // the environment and for Java strings of its own.
  jstring (*call)(TextTest& t, const std::string& platformText);
};

const Giver kGivers[] = {
    {"getDefaultPrinter", false,
     [](TextTest& t, const std::string& s) {
       standin_set_default_printer(s.c_str());
       return Java_pallomet_Pallomet_getDefaultPrinter(t.env(), nullptr);
     }},
    {"getJobName", false,
     [](TextTest& t, const std::string& s) {
       standin_add_printer("Office", 0);
       const uint32_t job = standin_add_job("Office", s.c_str(), 0);
       const jint printer = Java_pallomet_Pallomet_openPrinter(t.env(), nullptr, t.jni.string("Office"));
       return Java_pallomet_Pallomet_getJobName(t.env(), nullptr, printer, static_cast<jint>(job));
     }},
    {"getWindowText", true,
     [](TextTest& t, const std::string& s) {
       const uint32_t window = standin_add_window("Editor", s.c_str());
       return Java_korrin_Korrin_getWindowText(t.env(), nullptr, static_cast<jint>(window));
     }},
};

// Has to be called while the scope is alive and after the guards of the method are gone, because
// blocks still held at that point count as kept.
void expectHeap(const testsupport::HeapScope& scope, bool heapFree, const char* method) {
  EXPECT_EQ(scope.counts().outstanding(), 0) << method << " kept a heap block";
  if (heapFree) {
    EXPECT_EQ(scope.counts().allocations, 0) << method << " took heap memory";
  }
}

// A text that the ANSI code page holds: it crosses both ways unchanged.
struct Held {
  const char* name;
  std::u16string units;
  UINT codePage = 1252;
  // Can stay empty for Windows-1252 rows alone, because toAnsi knows no other code page.
  std::string bytes = {};  // in that code page; worked out from the Windows-1252 table when empty
};

void PrintTo(const Held& h, std::ostream* os) { *os << h.name; }

std::vector<Held> heldTexts() {
  // The double-byte rows hold trail bytes that are ASCII when read alone, such as the 0x76 in 83
  // 76, so a conversion that goes byte by byte would show up here.
  return {
      {"ASCII", u"Office 2nd floor"},
      {"umlaut", u"Drucker B\u00FCro"},
      {"euro sign 0x80", u"\u20AC 5"},
      {"right single quote 0x92", u"a\u2019b"},
      {"soft hyphen 0xAD", u"Stra\u00ADe"},
      {"undefined bytes", u"\u0081\u008D\u008F\u0090\u009D"},
      {"every byte 0x80 to 0xFF", fromAnsi(everyHighByte())},
      {"932 kanji and katakana", u"\u5370\u5237\u30D7\u30EA\u30F3\u30BF", 932,
       "\x88\xF3\x8D\xFC\x83\x76\x83\x8A\x83\x93\x83\x5E"},
      {"932 half-width katakana", u"\uFF71\uFF72 1", 932, "\xB1\xB2 1"},
      {"932 omega", u"Drucker_\u03A9", 932, "Drucker_\x83\xB6"},
      {"932 long vowel mark", u"\u30EC\u30B7\u30FC\u30C8\u30FB\u30D7\u30EA\u30F3\u30BF", 932,
       "\x83\x8C\x83\x56\x81\x5B\x83\x67\x81\x45\x83\x76\x83\x8A\x83\x93\x83\x5E"},
      {"932 kanji of any row", u"\u7D4C\u7406\u90E8", 932, "\x8C\x6F\x97\x9D\x95\x94"},
      {"932 full-width digits and brackets", u"\uFF3B\uFF11\uFF12\uFF3D\u300C\u300D", 932,
       "\x81\x6D\x82\x50\x82\x51\x81\x6E\x81\x75\x81\x76"},
      {"932 bytes that are one character alone", u"\u0080\uF8F0\uF8F1\uF8F3", 932, "\x80\xA0\xFD\xFF"},
      {"936 Chinese and euro sign", u"\u4E2D\u6587\u00FC\u20AC", 936, "\xD6\xD0\xCE\xC4\xA8\xB9\x80"},
      {"949 Hangul", u"\uD55C\uAD6D\uC5B4", 949, "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {"950 Chinese", u"\u4E2D\u6587\u5370\u8868\u6A5F", 950, "\xA4\xA4\xA4\xE5\xA6\x4C\xAA\xED\xBE\xF7"},
      {"1250 Polish and Czech", u"\u0141\u00F3d\u017A\u0158", 1250, "\xA3\xF3\x64\x9F\xD8"},
      {"1251 Cyrillic and euro sign", u"\u0416\u0436\u0451\u20AC", 1251, "\xC6\xE6\xB8\x88"},
      {"65001 umlaut", u"Drucker_B\u00FCro", 65001, "Drucker_B\xC3\xBCro"},
      {"65001 kanji and katakana", u"\u5370\u5237\u30D7\u30EA\u30F3\u30BF", 65001,
       "\xE5\x8D\xB0\xE5\x88\xB7\xE3\x83\x97\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xBF"},
      {"65001 emoji", u"Drucker \U0001F5A8", 65001, "Drucker \xF0\x9F\x96\xA8"},
  };
}

class HeldText : public TextTest, public ::testing::WithParamInterface<Held> {
 public:
  void SetUp() override {
    TextTest::SetUp();
    useCodePage();
  }
  // Has to be called again after every standin_reset, which drops the chosen code page.
  void useCodePage() const { ASSERT_EQ(standin_set_code_page(GetParam().codePage), 1); }
  std::string java() const { return mutf8(GetParam().units); }
  // The dereference relies on the table: a row without bytes must have a Windows-1252 byte for
  // each of its units.
  std::string platform() const { return GetParam().bytes.empty() ? *toAnsi(GetParam().units) : GetParam().bytes; }
};

TEST_P(HeldText, ReachesThePlatformAsItsCodePageBytes) {
  for (const Taker& m : kTakers) {
    SCOPED_TRACE(m.method);
    standin_reset();
    useCodePage();
    // The name is registered in platform bytes while the call below gets it as modified UTF-8, so
    // a result other than 0 already means that the two met.
    m.arrange(platform());
    testsupport::HeapScope scope;
    EXPECT_NE(m.call(env(), jni.string(java())), 0);
    expectHeap(scope, m.heapFree, m.method);
    // Compared as well as found, and in hex, so that a wrong byte can be read from the message.
    EXPECT_EQ(hex(lastText(m.platformFunction)), hex(platform()));
  }
}

TEST_P(HeldText, ComesToJavaAsItsCharacters) {
  for (const Giver& m : kGivers) {
    SCOPED_TRACE(m.method);
    standin_reset();
    useCodePage();
    jstring result;
    // The counter runs on over all the methods of the loop, so the check below uses the
    // difference.
    const int fromUnits = jni.newStringFromUnits;
    {
      testsupport::HeapScope scope;
      result = m.call(*this, platform());
      expectHeap(scope, m.heapFree, m.method);
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(hex(text(result)), hex(java()));
    // ASCII goes to the runtime as its bytes; other text as the UTF-16 it was converted to.
    const std::string bytes = platform();
    // Tests the top bit, which works whether char is signed or not; a comparison with 0x80 would
    // not.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    EXPECT_EQ(jni.newStringFromUnits - fromUnits, ascii ? 0 : 1);
  }
}

TEST_P(HeldText, DefaultPrinterOpensByTheNameItCameBackAs) {
  standin_add_printer(platform().c_str(), 0);
  // One set of bytes is both the printer's name and the default, so the open below succeeds if the
  // trip to Java and back lost nothing.
  standin_set_default_printer(platform().c_str());
  jstring name = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
  ASSERT_NE(name, nullptr);
  const jint printer = Java_pallomet_Pallomet_openPrinter(env(), nullptr, name);
  EXPECT_NE(printer, 0);
  EXPECT_EQ(standin_open_printer_handles(), 1);
  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer), JNI_TRUE);
}

INSTANTIATE_TEST_SUITE_P(Texts, HeldText, ::testing::ValuesIn(heldTexts()),
                         [](const auto& row) { return testName(row.param.name); });

// A Java string that no platform text matches exactly. The platform holds a
// look-alike, which a best fit or a cut at U+0000 would reach.
struct Refused {
  const char* name;
  // Kept as bytes and not as units, because the malformed rows cannot be written as UTF-16 at all.
  std::string java;  // modified UTF-8 as the runtime hands it over
  // In the bytes of the row's code page: what a best fit, a default character or a cut would make
  // of the name. U+03A9 would become O, and the text with U+0000 inside would end as ab.
  const char* lookAlike;
  UINT codePage = 1252;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

std::vector<Refused> refusedTexts() {
  return {
      {"omega", mutf8(u"\u03A9"), "O"},
      {"umlaut and omega", mutf8(u"B\u00FCro \u03A9"), "B\xFCro ?"},
      {"emoji", mutf8(u"Drucker \U0001F5A8"), "Drucker ??"},
      {"C1 control U+0080", mutf8(u"a\u0080"), "a?"},
      {"fullwidth quote", mutf8(u"a\uFF02b"), "a\"b"},
      {"infinity", mutf8(u"\u221E"), "8"},
      {"minus sign", mutf8(u"\u22121"), "-1"},
      {"lone high surrogate", mutf8(u"a" + std::u16string(1, char16_t(0xD800)) + u"b"), "a?b"},
      {"lone low surrogate", mutf8(std::u16string(1, char16_t(0xDC00))), "?"},
      {"U+0000 inside", mutf8(std::u16string(u"ab\0cd", 5)), "ab"},
      {"malformed: four-byte form", "Drucker \xF0\x9F\x96\xA8", "Drucker ????"},
      {"malformed: ends after a lead byte", "B\xC3", "B"},
      {"malformed: overlong slash", "..\xC0\xAF", "../"},
      {"932 umlaut", mutf8(u"Drucker_B\u00FCro"), "Drucker_Buro", 932},
      {"932 emoji", mutf8(u"Drucker \U0001F5A8"), "Drucker ??", 932},
      // The yen sign's look-alike is the byte of the backslash, a path character.
      {"932 yen sign", mutf8(u"C:\u00A5Drucker"), "C:\\Drucker", 932},
      {"932 euro sign", mutf8(u"5\u20AC"), "5?", 932},
      {"936 umlaut a", mutf8(u"B\u00E4r"), "B?r", 936},
      {"949 katakana", mutf8(u"\u30FC"), "?", 949},
      {"950 umlaut", mutf8(u"\u00FC"), "u", 950},
      {"1250 omega", mutf8(u"\u03A9"), "?", 1250},
      {"1251 umlaut", mutf8(u"B\u00FCro"), "Buro", 1251},
      // UTF-8 holds every character: only what is no text at all is refused.
      {"65001 lone high surrogate", mutf8(u"a" + std::u16string(1, char16_t(0xD800)) + u"b"), "a\xEF\xBF\xBD" "b",
       65001},
      {"65001 lone low surrogate", mutf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD", 65001},
      {"65001 U+0000 inside", mutf8(std::u16string(u"ab\0cd", 5)), "ab", 65001},
      {"65001 malformed: four-byte form", "Drucker \xF0\x9F\x96\xA8", "Drucker \xF0\x9F\x96\xA8", 65001},
  };
}

class RefusedText : public TextTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedText, GivesTheFailureValueWithoutAskingThePlatform) {
  for (const Taker& m : kTakers) {
    SCOPED_TRACE(m.method);
    standin_reset();
    ASSERT_EQ(standin_set_code_page(GetParam().codePage), 1);
    // The look-alike really exists, so a lossy conversion would open the wrong printer or find the
    // wrong window instead of failing by chance.
    m.arrange(GetParam().lookAlike);
    testsupport::HeapScope scope;
    EXPECT_EQ(m.call(env(), jni.string(GetParam().java)), 0);
    expectHeap(scope, m.heapFree, m.method);
    // A result of 0 could also mean that the platform knew no such name. The count shows that the
    // name was refused before the platform was asked.
    EXPECT_EQ(standin_call_count(m.platformFunction), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedText, ::testing::ValuesIn(refusedTexts()),
                         [](const auto& row) { return testName(row.param.name); });

// A code page that lacks characters is asked for no look-alike and whether a
// default character was used; UTF-8, which lacks none and refuses both
// questions, only to refuse what is no text.
TEST_F(TextTest, NamesGoToThePlatformAsExactCharactersOnly) {
  // The columns say what WideCharToMultiByte must be given. For UTF-8 a question about the default
  // character would make the call itself fail, so it has to be left out there.
  const struct {
    UINT codePage;
    const char* bytes;
    UINT asked;
    DWORD flags;
    bool usedDefaultAsked;
  } rows[] = {
      {1252, "B\xFCro", CP_ACP, WC_NO_BEST_FIT_CHARS, true},
      {932, "B\x83\xB6ro", CP_ACP, WC_NO_BEST_FIT_CHARS, true},
      {65001, "B\xCE\xA9ro", CP_UTF8, WC_ERR_INVALID_CHARS, false},
  };
  for (const auto& r : rows) {
    standin_reset();
    ASSERT_EQ(standin_set_code_page(r.codePage), 1);
    standin_add_printer(r.bytes, 0);
    standin_add_window(r.bytes, "");
    // Windows-1252 has no omega, so it gets the umlaut; 932 writes the omega as 83 B6 and UTF-8 as
    // CE A9. Each row thus needs a real conversion.
    const std::string java = mutf8(r.codePage == 1252 ? u"B\u00FCro" : u"B\u03A9ro");
    for (const Taker& m : kTakers) {
      SCOPED_TRACE(std::to_string(r.codePage) + " " + m.method);
      ASSERT_NE(m.call(env(), jni.string(java)), 0);
      // Arguments count from 0: the code page, the flags, and at 6 and 7 the default character and
      // the pointer that reports its use.
      EXPECT_EQ(lastArgument("WideCharToMultiByte", 0), static_cast<uint64_t>(r.asked));
      EXPECT_EQ(lastArgument("WideCharToMultiByte", 1), static_cast<uint64_t>(r.flags));
      EXPECT_EQ(lastArgument("WideCharToMultiByte", 6), 0u) << "no default character of its own";
      // The pointer's value differs from call to call, so the check is whether one was passed.
      EXPECT_EQ(lastArgument("WideCharToMultiByte", 7) != 0, r.usedDefaultAsked);
    }
  }
}

TEST_F(TextTest, AsciiCrossesWithoutConversion) {
  standin_add_printer("Office", 0);
  standin_set_default_printer("Office");
  standin_add_window("Main", "title");
  // The name goes straight from one method into the other, so ASCII is covered in both directions
  // with two calls.
  Java_pallomet_Pallomet_openPrinter(env(), nullptr, Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr));
  Java_korrin_Korrin_getWindowText(env(), nullptr, Java_korrin_Korrin_findWindow(env(), nullptr, jni.string("Main")));
  EXPECT_EQ(standin_call_count("MultiByteToWideChar"), 0);
  EXPECT_EQ(standin_call_count("WideCharToMultiByte"), 0);
  // Shows that the calls did their work, since zero conversions would also be counted if nothing
  // had been reached.
  EXPECT_EQ(standin_open_printer_handles(), 1);
}

// --- the order in which conversions give back what they took ---

struct Events {
  // What the hooks saw, in the order it happened; comparing the whole list checks order and number
  // together.
  std::vector<std::string> seen;
  testsupport::HeapScope* scope = nullptr;
  testsupport::TestJniEnv* jni = nullptr;
};

TEST_F(TextTest, DefaultPrinterConversionGoesBackBeforeTheModuleAndTheAnswer) {
  const struct {
    UINT codePage;
    const char* bytes;
  } rows[] = {{1252, "Drucker B\xFCro"}, {932, "Drucker \x88\xF3"}, {65001, "Drucker B\xC3\xBCro \xE5\x8D\xB0"}};
  const std::u16string names[] = {u"Drucker B\u00FCro", u"Drucker \u5370", u"Drucker B\u00FCro \u5370"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].codePage);
    // Also sets the call counts back, so that the two calls expected at the end belong to this
    // code page alone.
    standin_reset();
    ASSERT_EQ(standin_set_code_page(rows[i].codePage), 1);
    standin_set_default_printer(rows[i].bytes);
    testsupport::HeapScope scope;
    Events events{{}, &scope, &jni};
    jni.onNewString = [](void* c) {
      auto* e = static_cast<Events*>(c);
      e->seen.push_back("string made: " + std::to_string(e->scope->counts().outstanding()) + " blocks, " +
                        std::to_string(standin_module_references()) + " module");
    };
    jni.onNewStringContext = &events;
    // Notes how many references to the module exist at each free, which places the release of the
    // module between the frees.
    scope.onFree([](void* c) {
      static_cast<Events*>(c)->seen.push_back("block freed: " + std::to_string(standin_module_references()) +
                                              " module");
    },
                 &events);
    jstring name = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text(name), mutf8(names[i]));
    // Two blocks are held when the string is made, the spooler's answer and its UTF-16 form. The
    // conversion goes first, with the module still loaded; then the module; then the answer, which
    // is why the last line shows 0.
    const std::vector<std::string> expected = {"string made: 2 blocks, 1 module", "block freed: 1 module",
                                               "block freed: 0 module"};
    EXPECT_EQ(events.seen, expected);
    EXPECT_EQ(standin_call_count("GetDefaultPrinterA"), 2) << "asked once for the size and once for the name";
  }
}

// Without the code page's widest character known, the block is sized for the
// widest of any code page.
TEST_F(TextTest, DefaultPrinterWithoutCodePageInformationStillComesBack) {
  ASSERT_EQ(standin_set_code_page(65001), 1);
  // Seven bytes for three units: four bytes for the emoji, which is a surrogate pair, and three
  // for U+5370.
  standin_set_default_printer("\xF0\x9F\x96\xA8\xE5\x8D\xB0");
  standin_set_success_flag("GetCPInfo", 0);
  jstring name = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(text(name), mutf8(u"\U0001F5A8\u5370"));
}

TEST_F(TextTest, JobNameAnswerGoesBackAfterTheStringWasMade) {
  standin_add_printer("Office", 0);
  // The literal is split because the b would otherwise be read as another digit of the hex escape.
  // Byte 0x92 is U+2019, so the name needs a conversion.
  const uint32_t job = standin_add_job("Office", "a\x92" "b", 0);
  const jint printer = Java_pallomet_Pallomet_openPrinter(env(), nullptr, jni.string("Office"));
  // Both rounds expect the same list: a runtime that makes no string must not change what is
  // released or when.
  for (bool stringMade : {true, false}) {
    SCOPED_TRACE(stringMade ? "string made" : "no string made");
    jni.failNewString = !stringMade;
    testsupport::HeapScope scope;
    Events events{{}, &scope, &jni};
    jni.onNewString = [](void* c) {
      auto* e = static_cast<Events*>(c);
      e->seen.push_back("string asked: " + std::to_string(e->scope->counts().outstanding()) + " blocks");
    };
    jni.onNewStringContext = &events;
    scope.onFree([](void* c) { static_cast<Events*>(c)->seen.push_back("block freed"); }, &events);
    jstring name = Java_pallomet_Pallomet_getJobName(env(), nullptr, printer, static_cast<jint>(job));
    EXPECT_EQ(name == nullptr, !stringMade);
    if (name != nullptr) {
      EXPECT_EQ(text(name), mutf8(u"a\u2019b"));
    }
    // The answer block and its UTF-16 form are both still held while the runtime is asked, and
    // both go back afterwards.
    const std::vector<std::string> expected = {"string asked: 2 blocks", "block freed", "block freed"};
    EXPECT_EQ(events.seen, expected);
    EXPECT_EQ(scope.counts().outstanding(), 0);
  }
}

TEST_F(TextTest, PrinterNameIsHeldUntilThePlatformHasAnswered) {
  standin_add_printer("B\xFCro", 0);
  testsupport::HeapScope scope;
  Events events{{}, &scope, &jni};
  scope.onFree([](void* c) {
    auto* e = static_cast<Events*>(c);
    // The call count tells whether a block went before or after OpenPrinterA, and the characters
    // still held show that they are released last.
    e->seen.push_back("block freed: " + std::to_string(standin_call_count("OpenPrinterA")) + " call, " +
                      std::to_string(e->jni->charsHeld()) + " chars held");
  },
               &events);
  EXPECT_NE(Java_pallomet_Pallomet_openPrinter(env(), nullptr, jni.string(mutf8(u"B\u00FCro"))), 0);
  // The units go right after the conversion; the platform's text after the call, before the characters.
  const std::vector<std::string> expected = {"block freed: 0 call, 1 chars held", "block freed: 1 call, 1 chars held"};
  EXPECT_EQ(events.seen, expected);
  EXPECT_EQ(jni.charsHeld(), 0);
}

struct NoMemory {
  const char* path;
  // Counted from 1. For openPrinter the first block holds the UTF-16 units and the second the
  // platform's text; for getDefaultPrinter the second is the conversion of the answer.
  int failAt;  // the allocation that is refused
  // Turns the result into a word, so that methods that return a jint and methods that return a
  // jstring fit into one table.
  std::string (*call)(TextTest& t);
};

void PrintTo(const NoMemory& n, std::ostream* os) { *os << n.path; }

class ConversionWithoutMemory : public TextTest, public ::testing::WithParamInterface<NoMemory> {};

TEST_P(ConversionWithoutMemory, GivesTheFailureValueAndReleasesEverything) {
  standin_add_printer("B\xFCro", 0);
  standin_add_job_with_id("B\xFCro", 7, "a\x92" "b", 0);
  standin_set_default_printer("B\xFCro");
  // Taken as a baseline after the arrangement, so that the final check speaks of the call under
  // test.
  const int opens = standin_call_count("OpenPrinterA");
  std::string result;
  {
    testsupport::HeapScope scope;
    scope.failAllocation(GetParam().failAt);
    result = GetParam().call(*this);
    // Confirms that the refusal was met. If a method took fewer blocks than failAt, the row would
    // otherwise prove nothing.
    EXPECT_EQ(scope.counts().failed, 1);
    EXPECT_EQ(scope.counts().outstanding(), 0);
  }
  EXPECT_EQ(result, "failure");
  EXPECT_EQ(standin_module_references(), 0);
  EXPECT_EQ(standin_open_printer_handles(), 0);
  EXPECT_EQ(standin_call_count("OpenPrinterA"), opens) << "the spooler was asked without a name";
}

std::string openBuero(TextTest& t) {
  const jint printer = Java_pallomet_Pallomet_openPrinter(t.env(), nullptr, t.jni.string(mutf8(u"B\u00FCro")));
  return printer == 0 ? "failure" : "opened";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ConversionWithoutMemory,
    ::testing::Values(
        NoMemory{"openPrinter units", 1, openBuero}, NoMemory{"openPrinter platform text", 2, openBuero},
        NoMemory{"getDefaultPrinter conversion", 2,
                 [](TextTest& test) {
                   return std::string(Java_pallomet_Pallomet_getDefaultPrinter(test.env(), nullptr) == nullptr ? "failure" : "name");
                 }}),
    [](const auto& row) { return testName(row.param.path); });

TEST_F(TextTest, JobNameConversionWithoutMemoryGivesNull) {
  standin_add_printer("Office", 0);
  standin_add_job_with_id("Office", 7, "a\x92" "b", 0);
  // Opened before the scope starts, so that failAllocation counts the blocks of getJobName alone.
  const jint printer = Java_pallomet_Pallomet_openPrinter(env(), nullptr, jni.string("Office"));
  testsupport::HeapScope scope;
  scope.failAllocation(2);  // the first is the answer block
  EXPECT_EQ(Java_pallomet_Pallomet_getJobName(env(), nullptr, printer, 7), nullptr);
  EXPECT_EQ(scope.counts().failed, 1);
  EXPECT_EQ(scope.counts().outstanding(), 0);
  // The runtime was not even asked: no shortened or empty text stands in for the name.
  EXPECT_TRUE(jni.newStringTexts.empty());
}

TEST_F(TextTest, WindowTextThatCannotBeConvertedIsEmpty) {
  const uint32_t window = standin_add_window("Editor", "B\xFCro");
  // The 0xFC in the title forces a conversion, which this makes fail. An ASCII title would not get
  // this far, since it needs none.
  standin_set_success_flag("MultiByteToWideChar", 0);
  jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, static_cast<jint>(window));
  ASSERT_NE(result, nullptr) << "null only when the runtime makes no string";
  EXPECT_EQ(text(result), "");
}

TEST_F(TextTest, NonAsciiTextWithoutJavaStringIsNull) {
  standin_set_default_printer("B\xFCro");
  const uint32_t window = standin_add_window("Editor", "B\xFCro");
  jni.failNewString = true;
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr), nullptr);
  EXPECT_EQ(Java_korrin_Korrin_getWindowText(env(), nullptr, static_cast<jint>(window)), nullptr);
  EXPECT_EQ(scope.counts().outstanding(), 0);
  EXPECT_EQ(standin_module_references(), 0);
  // Both methods asked the runtime once with the whole text, so the nulls come from the runtime
  // and not from a failed conversion.
  const std::vector<std::string> asked = {mutf8(u"B\u00FCro"), mutf8(u"B\u00FCro")};
  EXPECT_EQ(jni.newStringTexts, asked);
}

// --- Korrin's bounds, met without the heap ---

struct ClassName {
  const char* what;
  std::u16string name;
  bool asked;  // FindWindowA is called, and finds the window
  uint32_t codePage = 1252;
  // The window's class when it is not the name itself: a cut name must not find it.
  std::u16string window = u"";
};

// A class name in the code page's own bytes; UTF-8 is modified UTF-8 for these names.
std::string classInCodePage(const std::u16string& name, uint32_t codePage) {
  // Holds for the rows below because they use neither U+0000 nor surrogates, which is where the
  // two encodings part. The other branch needs a name that fits Windows-1252.
  return codePage == 65001 ? mutf8(name) : *toAnsi(name);
}

void PrintTo(const ClassName& c, std::ostream* os) { *os << c.what; }

class ClassNameLengths : public TextTest, public ::testing::WithParamInterface<ClassName> {};

TEST_P(ClassNameLengths, LongerThan256CharactersFindNoWindow) {
  const ClassName& c = GetParam();
  ASSERT_EQ(standin_set_code_page(c.codePage), 1);
  // Where a row names a window of its own, that window has the first 256 characters of the name. A
  // conversion that cut the name would find it, and the expected 0 would fail.
  const uint32_t window = standin_add_window(classInCodePage(c.window.empty() ? c.name : c.window, c.codePage).c_str(), "");
  testsupport::HeapScope scope;
  const jint found = Java_korrin_Korrin_findWindow(env(), nullptr, jni.string(mutf8(c.name)));
  EXPECT_EQ(scope.counts().allocations, 0);
  EXPECT_EQ(found, c.asked ? static_cast<jint>(window) : 0);
  EXPECT_EQ(standin_call_count("FindWindowA"), c.asked ? 1 : 0);
}

// The limit counts characters and not bytes: 256 characters of three bytes are 768 bytes under
// UTF-8 and must pass, while 257 ASCII bytes must not.
INSTANTIATE_TEST_SUITE_P(Lengths, ClassNameLengths,
                         ::testing::Values(ClassName{"256 ASCII", std::u16string(256, u'c'), true},
                                           ClassName{"257 ASCII", std::u16string(257, u'c'), false},
                                           ClassName{"256 umlauts", std::u16string(256, u'\u00FC'), true},
                                           ClassName{"257 umlauts", std::u16string(257, u'\u00FC'), false},
                                           ClassName{"256 euro signs", std::u16string(256, u'\u20AC'), true},
                                           ClassName{"257 euro signs past the window of 256",
                                                     std::u16string(257, u'\u20AC'), false, 1252,
                                                     std::u16string(256, u'\u20AC')},
                                           ClassName{"256 three-byte characters under UTF-8",
                                                     std::u16string(256, u'\u5370'), true, 65001},
                                           ClassName{"257 three-byte characters under UTF-8",
                                                     std::u16string(257, u'\u5370'), false, 65001,
                                                     std::u16string(256, u'\u5370')},
                                           ClassName{"256 ASCII then an umlaut",
                                                     std::u16string(256, u'c') + u"\u00FC", false}),
                         [](const auto& row) { return testName(row.param.what); });

struct LongText {
  const char* what;
  std::string platform;  // the window's whole text
};

void PrintTo(const LongText& l, std::ostream* os) { *os << l.what; }

class LongWindowText : public TextTest, public ::testing::WithParamInterface<LongText> {};

TEST_P(LongWindowText, AtMost2047CharactersComeBack) {
  const uint32_t window = standin_add_window("Editor", GetParam().platform.c_str());
  testsupport::HeapScope scope;
  jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, static_cast<jint>(window));
  EXPECT_EQ(scope.counts().allocations, 0);
  ASSERT_NE(result, nullptr);
  // No code page is chosen here, so a byte is a character and cutting the bytes at 2047 cuts the
  // characters there too. A shorter text passes through whole.
  EXPECT_EQ(text(result), mutf8(fromAnsi(GetParam().platform.substr(0, 2047))));
}

std::string cycleOfHighBytes(size_t n) {
  std::string s;
  // Runs through 0x80 to 0xFF and starts again after 128 bytes, so a shifted or dropped byte
  // changes the text that comes back.
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(0x80 + i % 128);
  return s;
}

// The euro sign is the widest case: one byte here and three in modified UTF-8, so 2047 of them
// become 6141 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, LongWindowText,
                         ::testing::Values(LongText{"2047 euro signs", std::string(2047, '\x80')},
                                           LongText{"2048 euro signs", std::string(2048, '\x80')},
                                           LongText{"2046 umlauts", std::string(2046, '\xFC')},
                                           LongText{"5000 high bytes", cycleOfHighBytes(5000)}),
                         [](const auto& row) { return testName(row.param.what); });

// A text longer than the buffer, of one character over and over after a few
// ASCII letters, so that the cut falls at each byte of the character in turn.
// The platform cuts it at byte 2047, or, for another process's window, fills
// the buffer with whole characters, leaves what lay after them and puts the
// zero on byte 2047. Either way the whole characters of the first 2047 bytes
// come back, and nothing else.
struct Cut {
  UINT codePage;
  const char* character;  // its bytes in the code page
  std::u16string units;
  size_t letters;  // ASCII letters before the characters
  bool otherProcess;
};

void PrintTo(const Cut& c, std::ostream* os) {
  *os << c.codePage << " " << std::strlen(c.character) << "-byte after " << c.letters << (c.otherProcess ? " other" : "");
}

class CutWindowText : public TextTest, public ::testing::WithParamInterface<Cut> {};

// Fills the stack below the caller with bytes that a text could hold, as a
// caller's storage may hold anything before the platform writes into it.
__attribute__((noinline)) void leaveStaleBytes() {
  // Volatile keeps the writes, which could otherwise be dropped because nobody reads the array.
  volatile char stale[32 * 1024];
  // Neither byte is zero, so stale storage does not end a text by luck. Both can also be the
  // second byte of a character in 932, so a cut lead byte followed by one of them could pass for a
  // whole character.
  for (size_t i = 0; i < sizeof stale; ++i) stale[i] = "j@"[i % 2];
}

TEST_P(CutWindowText, OnlyWholeCharactersOfTheFirst2047BytesComeBack) {
  const Cut& c = GetParam();
  ASSERT_EQ(standin_set_code_page(c.codePage), 1);
  const size_t width = std::strlen(c.character);
  std::string platform(c.letters, 'a');
  std::u16string expected(c.letters, u'a');
  while (platform.size() < 2100) platform += c.character;
  // Counts a character if its last byte lies within the first 2047. With two-byte characters and
  // no letters, 1023 fit and byte 2046 is a lone lead byte; with one letter before them, 1023 fill
  // the 2047 bytes exactly.
  for (size_t n = c.letters; n + width <= 2047; n += width) expected += c.units;
  const uint32_t window = standin_add_window("Editor", platform.c_str());
  standin_set_window_in_other_process(window, c.otherProcess);
  testsupport::HeapScope scope;
  // Directly before the call, so that little else can write over the stale bytes before the method
  // uses the same stretch of stack.
  leaveStaleBytes();
  jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, static_cast<jint>(window));
  EXPECT_EQ(scope.counts().allocations, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(hex(text(result)), hex(mutf8(expected)));
}

std::vector<Cut> cuts() {
  // From one byte to four, with two characters of two bytes in 932 whose second bytes differ: F3
  // is no ASCII, 76 is.
  const struct {
    UINT codePage;
    const char* character;
    std::u16string units;
  } characters[] = {
      {1252, "\xFC", u"\u00FC"},
      {932, "\xB1", u"\uFF71"},
      {932, "\x88\xF3", u"\u5370"},
      {932, "\x83\x76", u"\u30D7"},  // a trail byte that is an ASCII letter on its own
      {65001, "\xC3\xBC", u"\u00FC"},
      {65001, "\xE5\x8D\xB0", u"\u5370"},
      {65001, "\xF0\x9F\x96\xA8", u"\U0001F5A8"},
  };
  std::vector<Cut> rows;
  for (const auto& ch : characters) {
    // Zero to three letters shift the cut over each byte of a four-byte character. Seven
    // characters, four shifts and two kinds of window make 56 rows.
    for (size_t letters = 0; letters < 4; ++letters) {
      for (bool other : {false, true}) rows.push_back({ch.codePage, ch.character, ch.units, letters, other});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Texts, CutWindowText, ::testing::ValuesIn(cuts()), [](const auto& row) {
  const Cut& c = row.param;
  // The bytes belong in the name because 932 has two characters of two bytes, and GoogleTest needs
  // the names in a suite to differ.
  return testName(std::to_string(c.codePage) + " " + std::to_string(std::strlen(c.character)) + " byte " +
                  hex(c.character) + " after " + std::to_string(c.letters) + (c.otherProcess ? " other process" : ""));
});

// --- a bounded fuzz run: random text through both directions ---

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Uses the remainder and not a standard distribution, whose results may differ between
  // libraries; the engine's own sequence is fixed by the standard, so a seed repeats the same run
  // everywhere. n must not be 0.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
  // Units chosen so that every branch of the codec is taken often.
  char16_t unit() {
    switch (below(8)) {
      case 0:
        return 0;
      case 1:
      case 2:
        return static_cast<char16_t>(1 + below(0x7F));
      case 3:
        return static_cast<char16_t>(0x80 + below(0x780));
      case 4:
        // High and low halves are drawn on their own, so lone surrogates are common, and now and
        // then a high one is followed by a low one and makes a valid pair.
        return static_cast<char16_t>(0xD800 + below(0x400));
      case 5:
        return static_cast<char16_t>(0xDC00 + below(0x400));
      case 6:
        return kCp1252[below(32)];
      default:
        // Covers 0x800 to 0xFFFF, the surrogates among them.
        return static_cast<char16_t>(0x800 + below(0xF800));
    }
  }
  // Bytes chosen to look like modified UTF-8 often enough to get past its first checks.
  char byte() {
    // No branch gives zero, because the bytes are handed over as a C string and a zero would end
    // the text early.
    switch (below(6)) {
      case 0:
        return static_cast<char>(1 + below(0x7F));
      case 1:
      case 2:
        return static_cast<char>(0x80 + below(0x40));
      case 3:
        return static_cast<char>(0xC0 + below(0x20));
      case 4:
        // ED gets extra weight because it is the lead byte of encoded surrogates, where the
        // decoder has to look at two characters together.
        return static_cast<char>(below(2) ? 0xED : 0xE0 + below(0x10));
      default:
        return static_cast<char>(0x80 + below(0x80));
    }
  }

 private:
  std::mt19937 engine_;
};

TEST(TextFuzz, RandomTextRoundTripsAndStaysInBounds) {
  Random random(20261218);
  std::unique_ptr<testsupport::TestJniEnv> jni;
  for (int round = 0; round < 200000; ++round) {
    // A new environment every 4096 rounds drops what the old one has recorded, such as its list of
    // string texts.
    if (round % 4096 == 0) jni = std::make_unique<testsupport::TestJniEnv>();
    // From 0 to 12 units, so that runs of eight, their tails and the empty text all occur.
    const size_t length = random.below(13);

    // UTF-16 to modified UTF-8 and back: whole for plain text, refused otherwise.
    std::u16string units;
    for (size_t i = 0; i < length; ++i) units += random.unit();
    const auto* wide = reinterpret_cast<const WCHAR*>(units.data());
    std::vector<char> encoded(3 * length + 1);
    char* end = bridge::codec::encodeModifiedUtf8(wide, length, encoded.data());
    const std::string modified(encoded.data(), end);
    ASSERT_EQ(modified, mutf8(units));
    ASSERT_EQ(bridge::codec::modifiedUtf8Size(wide, length), modified.size());
    // Has exactly the room needed. For an empty text that is room 0, with a pointer that need not
    // lead anywhere.
    std::vector<WCHAR> decoded(length);
    const long n = bridge::codec::decodeModifiedUtf8(modified.c_str(), decoded.data(), length);
    if (isPlainText(units)) {
      ASSERT_EQ(n, static_cast<long>(length));
      ASSERT_EQ(std::u16string(decoded.begin(), decoded.end()), units);
      // With length 0 the subtraction would wrap around to the largest size_t.
      if (length > 0) {
        std::vector<WCHAR> shortRoom(length - 1);
        ASSERT_EQ(bridge::codec::decodeModifiedUtf8(modified.c_str(), shortRoom.data(), length - 1),
                  bridge::codec::kTooLong);
      }
    } else {
      ASSERT_EQ(n, bridge::codec::kNotText) << hex(modified);
    }

    // Any bytes: what is accepted is plain text whose encoding is exactly those bytes.
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += random.byte();
    std::vector<WCHAR> fromBytes(length);
    const long m = bridge::codec::decodeModifiedUtf8(bytes.c_str(), fromBytes.data(), length);
    // The room equals the number of bytes, and a unit takes at least one byte, so kTooLong must
    // not occur.
    ASSERT_TRUE(m >= 0 || m == bridge::codec::kNotText);
    if (m >= 0) {
      const std::u16string accepted(fromBytes.begin(), fromBytes.begin() + m);
      ASSERT_TRUE(isPlainText(accepted)) << hex(bytes);
      // Accepting a second spelling of a text, such as an overlong form, would break this
      // equality.
      ASSERT_EQ(mutf8(accepted), bytes);
    }

    // Platform text to UTF-16 and back: every Windows-1252 byte string returns whole.
    std::string platform;
    // Runs up to and including length, so there is at least one byte: a conversion result of 0
    // would otherwise be both a correct size and a failure. The values are 1 to 255, without the
    // zero.
    for (size_t i = 0; i <= length; ++i) platform += static_cast<char>(1 + random.below(255));
    const int size = static_cast<int>(platform.size());
    // With no buffer and room 0 this asks for the size, and the call after it must fill exactly
    // that many units.
    ASSERT_EQ(bridge::codec::platformToUtf16(platform.data(), size, nullptr, 0), size);
    std::vector<WCHAR> platformUnits(platform.size());
    ASSERT_EQ(bridge::codec::platformToUtf16(platform.data(), size, platformUnits.data(), size), size);
    ASSERT_EQ(std::u16string(platformUnits.begin(), platformUnits.end()), fromAnsi(platform));
    std::vector<char> back(platform.size());
    ASSERT_EQ(bridge::codec::utf16ToPlatform(platformUnits.data(), size, back.data(), size), size);
    ASSERT_EQ(std::string(back.begin(), back.end()), platform);

    // Now and then through the guards, the heap ones and the bounded ones.
    if (round % 8 != 0) continue;
    // The expected text, or nothing if the name has to be refused; worked out by the helpers above
    // and not by the codec.
    const std::optional<std::string> ansi = isPlainText(units) ? toAnsi(units) : std::nullopt;
    testsupport::HeapScope scope;
    {
      // In a block of its own, so that its destructor has run before the count of outstanding
      // blocks is checked.
      bridge::PlatformText t(jni->env(), jni->string(modified));
      ASSERT_EQ(t.get() != nullptr, ansi.has_value()) << hex(modified);
      if (ansi) {
        ASSERT_EQ(std::string(t.get()), *ansi);
      }
    }
    ASSERT_EQ(scope.counts().outstanding(), 0);
    // The guard above may take heap memory, so the bounded ones are measured against the count at
    // this point.
    const long heapBefore = scope.counts().allocations;
    {
      bridge::BoundedPlatformText<8> t(jni->env(), jni->string(modified));
      // Lengths reach 12, so both sides of the limit of 8 characters are met.
      const bool fits = ansi && units.size() <= 8;
      ASSERT_EQ(t.get() != nullptr, fits) << hex(modified);
      if (fits) {
        ASSERT_EQ(std::string(t.get()), *ansi);
      }
      char room[9];
      // Fewer than 8 bytes are copied with their zero. With 8 the ninth byte is that zero; with
      // more it is text, so the array has no end mark and the first 8 characters must come back.
      std::memcpy(room, platform.data(), platform.size() < 8 ? platform.size() + 1 : 9);
      jstring s = bridge::toJavaStringWithin(jni->env(), room);
      ASSERT_EQ(TextTest::text(s), mutf8(fromAnsi(platform.substr(0, 8))));
    }
    ASSERT_EQ(scope.counts().allocations, heapBefore) << "a bounded guard took heap memory";
    // The form without a bound takes the whole text, and may use the heap as long as it gives
    // everything back.
    jstring s = bridge::toJavaString(jni->env(), platform.c_str());
    ASSERT_EQ(TextTest::text(s), mutf8(fromAnsi(platform)));
    ASSERT_EQ(scope.counts().outstanding(), 0);
    ASSERT_EQ(jni->charsHeld(), 0);
  }
}

}  // namespace
