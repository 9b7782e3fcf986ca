// Text at the Java boundary: JNI's modified UTF-8 on one side, the platform's
// ANSI code page on the other, UTF-16 between them. Every routine writes only
// into room its caller gives, so that a library which takes no heap memory can
// use them as well as one that does.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bridge {
namespace codec {

// Longer texts are refused, so that no size below can overflow an int or a 32-bit size_t.
constexpr size_t kLongestText = 0x0FFFFFFF;

struct Scan {
  size_t length;  // bytes before the zero, at most the limit
  bool ascii;     // every one of those bytes is 7-bit ASCII
};

// Zero-terminated text, up to the zero or `limit` bytes. The end is found by the
// C runtime's own search, which is fast and reads within the text; then the
// bytes are ORed together a block at a time, read through memcpy or unaligned
// loads so that any alignment will do and nothing past the end is touched.
inline Scan scan(const char* text, size_t limit = SIZE_MAX) {
  size_t n;
  if (limit == SIZE_MAX) {
    n = std::strlen(text);
  } else {
    const void* zero = std::memchr(text, 0, limit);
    n = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : limit;
  }
  size_t i = 0;
  uint64_t high = 0;  // the top bits of the bytes seen so far, ORed
#if defined(__SSE2__)
  // Sixty-four bytes a round in four registers, each ORed on its own: no
  // round waits for the one before.
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  const auto at = [text](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)); };
  for (; i + 64 <= n; i += 64) {
    a = _mm_or_si128(a, at(i));
    b = _mm_or_si128(b, at(i + 16));
    c = _mm_or_si128(c, at(i + 32));
    d = _mm_or_si128(d, at(i + 48));
  }
  for (; i + 16 <= n; i += 16) a = _mm_or_si128(a, at(i));
  const __m128i all = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  if (_mm_movemask_epi8(all) != 0) high = 0x80;
#else
  // Four machine words a round, each ORed on its own in a register: on a
  // 32-bit target an array of 64-bit words would live on the stack.
  using Word = uintptr_t;
  constexpr size_t kWord = sizeof(Word);
  const auto word = [text](size_t k) {
    Word w;
    std::memcpy(&w, text + k, kWord);
    return w;
  };
  Word a = 0, b = 0, c = 0, d = 0;
  for (; i + 4 * kWord <= n; i += 4 * kWord) {
    a |= word(i);
    b |= word(i + kWord);
    c |= word(i + 2 * kWord);
    d |= word(i + 3 * kWord);
  }
  high = a | b | c | d;
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, text + i, sizeof w);
    high |= w;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(text[i]);
  return {n, (high & 0x8080808080808080u) == 0};
}

// Bytes of modified UTF-8 that the units take, not counting a terminator.
inline size_t modifiedUtf8Size(const WCHAR* units, size_t count) {
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) size += units[i] != 0 && units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
  return size;
}

// Four units that are all U+0001 to U+007F, the ones that modified UTF-8 keeps
// as they are, read as one word. A unit of 0 borrows and shows its top bits,
// and nothing below it borrows; the test holds for either byte order.
inline bool plainAscii(const WCHAR* units) {
  uint64_t w;
  std::memcpy(&w, units, sizeof w);
  return ((w | (w - 0x0001000100010001u)) & 0xFF80FF80FF80FF80u) == 0;
}

// One unit as modified UTF-8; answers where the next goes.
inline char* encodeUnit(unsigned u, char* out) {
  if (u != 0 && u < 0x80) {
    *out++ = static_cast<char>(u);
  } else if (u < 0x800) {
    *out++ = static_cast<char>(0xC0 | (u >> 6));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (u >> 12));
    *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

// Writes the units as modified UTF-8 and a zero, and answers where the zero went.
// Each unit goes on its own: a supplementary character as its two surrogates,
// three bytes each, and U+0000 as C0 80, so that no zero byte comes before the end.
// Eight units at a time: a run of ASCII is checked in two words and copied,
// any other eight go one by one.
// Needs modifiedUtf8Size(units, count) + 1 bytes; 3 * count + 1 always suffice.
inline char* encodeModifiedUtf8(const WCHAR* units, size_t count, char* out) {
  static_assert(sizeof(WCHAR) == 2, "four units make a word");
  size_t i = 0;
  for (; count - i >= 8; i += 8) {
    if (plainAscii(units + i) && plainAscii(units + i + 4)) {
      for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(units[i + k]);
      out += 8;
    } else {
      for (int k = 0; k < 8; ++k) out = encodeUnit(units[i + k], out);
    }
  }
  for (; i < count; ++i) out = encodeUnit(units[i], out);
  *out = '\0';
  return out;
}

// Answers of decodeModifiedUtf8 other than a count.
constexpr long kNotText = -1;  // not the modified UTF-8 of a text that platform text can hold
constexpr long kTooLong = -2;  // more units than the room holds

// Decodes modified UTF-8 of `length` bytes, followed by its zero, into at most
// `room` UTF-16 units and answers their count. Refused as kNotText: bytes that
// are not modified UTF-8 (a stray or missing continuation byte, an overlong
// form, the four-byte form), U+0000 (C0 80), which would end a platform text
// early, and a surrogate that is not one of a high-low pair. Runs of ASCII are
// checked eight bytes at a time, within the text. Reads nothing past the zero,
// writes nothing past room.
inline long decodeModifiedUtf8(const char* in, size_t length, WCHAR* out, size_t room) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* const end = p + length;
  size_t n = 0;
  bool wantLow = false;  // the unit before was a high surrogate
  while (p != end) {
    if (!wantLow && end - p >= 8 && room - n >= 8) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      if ((w & 0x8080808080808080u) == 0) {
        for (int k = 0; k < 8; ++k) out[n + k] = p[k];
        p += 8;
        n += 8;
        continue;
      }
    }
    // The next eight bytes at least one unit at a time.
    const unsigned char* const stop = end - p > 8 ? p + 8 : end;
    while (p < stop) {
      unsigned u;
      if (*p < 0x80) {
        u = *p++;
      } else if ((*p & 0xE0) == 0xC0) {
        // A zero is no continuation byte: the test stops before reading past it.
        if ((p[1] & 0xC0) != 0x80) return kNotText;
        u = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        if (u < 0x80) return kNotText;  // overlong, C0 80 among them
        p += 2;
      } else if ((*p & 0xF0) == 0xE0) {
        if ((p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return kNotText;
        u = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (u < 0x800) return kNotText;
        p += 3;
      } else {
        return kNotText;
      }
      // Only three bytes make a surrogate; anything else must not follow a high one.
      if (u < 0xD800 || u >= 0xE000) {
        if (wantLow) return kNotText;
      } else {
        const bool high = u < 0xDC00;
        if (high == wantLow) return kNotText;
        wantLow = high;
      }
      if (n == room) return kTooLong;
      out[n++] = static_cast<WCHAR>(u);
    }
  }
  return wantLow ? kNotText : static_cast<long>(n);
}

// The same for zero-terminated modified UTF-8 whose length is not known yet.
inline long decodeModifiedUtf8(const char* in, WCHAR* out, size_t room) {
  return decodeModifiedUtf8(in, std::strlen(in), out, room);
}

// Bytes of the ANSI code page's widest character: 1 for Windows-1252, 2 for a
// double-byte code page, 4 for UTF-8. When the platform does not say, 4, the
// widest that any code page has.
inline int widestCharacter() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 1 && info.MaxCharSize <= 4 ? static_cast<int>(info.MaxCharSize)
                                                                                      : 4;
}

// Platform text of `length` bytes (at least 1) as UTF-16 in at most `room`
// units; room 0 asks for the count needed. Answers the count, 0 when the
// platform cannot convert it. Bytes that form no character become the
// platform's default character, as the platform itself shows them.
inline int platformToUtf16(const char* text, int length, WCHAR* out, int room) {
  return MultiByteToWideChar(CP_ACP, 0, text, length, out, room);
}

// The same for text that may have been cut after `length` bytes. In a
// multibyte code page the cut may fall inside a character, after a lead byte
// or after up to three bytes of a UTF-8 character: those first bytes are left
// out rather than shown as a default character. The strict form fails on any
// byte that forms no character, a character cut short among them; when it
// fails for the whole text but not without its last few bytes (fewer than the
// code page's widest character), they were such a cut character.
inline int cutPlatformToUtf16(const char* text, int length, WCHAR* out, int room) {
  const int widest = widestCharacter();
  for (int cut = 0; cut < widest && cut < length; ++cut) {
    const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length - cut, out, room);
    if (count != 0) return count;
  }
  return platformToUtf16(text, length, out, room);
}

// UTF-16 as platform text, exactly or not at all: a character that the code
// page lacks is never replaced by a look-alike (a best fit can turn a harmless
// character into a path or quote character). Writes at most `room` bytes and no
// zero; room 0 asks for the count needed. Answers the count of bytes, or -1 when
// a character has no exact equivalent, the room is too small or the platform
// cannot convert. UTF-8 as the ANSI code page lacks no character, and the
// platform refuses both the best-fit flag and the used-default question for
// it: there only a unit that is no character (a lone surrogate) is refused.
inline int utf16ToPlatform(const WCHAR* units, int count, char* out, int room) {
  if (count <= 0) return count == 0 ? 0 : -1;
  if (GetACP() == CP_UTF8) {
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, out, room, nullptr, nullptr);
    return size > 0 ? size : -1;
  }
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, out, room, nullptr, &usedDefault);
  return size > 0 && !usedDefault ? size : -1;
}

}  // namespace codec
}  // namespace bridge
