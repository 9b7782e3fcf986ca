// The kernel's code page conversion, as far as the bridges use it. The ANSI
// code page is Windows-1252 unless a test chooses Shift-JIS (932) or UTF-8
// (65001); CP_UTF8 is always there as well.
//
// Windows-1252 as the platform has it: 0x00-0x7F and 0xA0-0xFF are the same
// numbers in Unicode, 0x80-0x9F follow the published table. Its five undefined
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become U+0081, U+008D, U+008F, U+0090
// and U+009D and back, even with MB_ERR_INVALID_CHARS, as a probe of the
// platform's own conversion showed, so every byte is a character and every
// byte string comes back unchanged. Other characters have no byte: each UTF-16
// unit of one (each half of a surrogate pair too) becomes the default character.
// Without WC_NO_BEST_FIT_CHARS a few of them take a look-alike instead, as on
// the platform, so that a test shows whether a caller asked for exact text.
//
// Shift-JIS, as much of it as the tests' texts need: ASCII, the half-width
// katakana 0xA1-0xDF, and pairs of a lead byte (0x81-0x9F, 0xE0-0xFC) and a
// trail byte (0x40-0x7E, 0x80-0xFC), of which the stand-in knows the hiragana,
// the katakana, the Greek capitals, the middle dot and a few kanji. A pair it
// does not know, a lead byte without its trail byte and any other byte form no
// character; without MB_ERR_INVALID_CHARS each becomes U+30FB, the platform's
// default for this code page. Umlauts have no bytes here; their best fit is
// the bare letter.
//
// UTF-8 in its standard form, one to four bytes a character. An overlong form,
// an encoded surrogate or a stray byte forms no character and becomes U+FFFD.
// As the platform documents, for UTF-8 WideCharToMultiByte takes no flag but
// WC_ERR_INVALID_CHARS and neither a default character nor the question
// whether one was used: the call fails otherwise. A lone surrogate becomes
// U+FFFD's bytes, or fails the call under WC_ERR_INVALID_CHARS.
#include "state.h"

#include <standin_control.h>

#include <atomic>
#include <cstring>

namespace standin {
namespace {

const UINT kWindows1252 = 1252;
const UINT kShiftJis = 932;

// Read without a lock, as a platform reads its own: GetACP costs a load.
std::atomic<UINT>& ansi() {
  static std::atomic<UINT> codePage{kWindows1252};
  return codePage;
}

UINT ansiCodePage() { return ansi().load(std::memory_order_relaxed); }

bool known(UINT codePage) { return codePage == kWindows1252 || codePage == kShiftJis || codePage == CP_UTF8; }

// The code page a call means, 0 for one the stand-in does not have.
UINT resolve(UINT codePage) {
  if (codePage == CP_ACP) return ansiCodePage();
  return known(codePage) ? codePage : 0;
}

const WCHAR kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

struct BestFit {
  WCHAR unit;
  char byte;
};

// Look-alikes the platform gives when not told otherwise.
const BestFit kBestFits1252[] = {
    {0x221E, '8'},  // infinity
    {0xFF02, '"'},  // fullwidth quotation mark
    {0x2212, '-'},  // minus sign
    {0x03A9, 'O'},  // capital omega
};

const BestFit kBestFitsShiftJis[] = {
    {0x00E4, 'a'}, {0x00F6, 'o'}, {0x00FC, 'u'}, {0x00C4, 'A'}, {0x00D6, 'O'}, {0x00DC, 'U'},
};

// Runs of double-byte Shift-JIS characters whose units and pairs both count up.
struct PairRun {
  WCHAR firstUnit;
  unsigned firstPair;
  unsigned length;
};

const PairRun kPairRuns[] = {
    {0x3041, 0x829F, 83},  // hiragana
    {0x30A1, 0x8340, 63},  // katakana up to the gap at trail byte 0x7F
    {0x30E0, 0x8380, 23},  // the rest of the katakana
    {0x30FB, 0x8145, 1},   // middle dot
    {0x0391, 0x839F, 17},  // Greek capitals up to rho
    {0x03A3, 0x83B0, 7},   // sigma to omega
    {0x5370, 0x88F3, 1},   // the kanji of the tests' texts
    {0x5237, 0x8DFC, 1},
    {0x65E5, 0x93FA, 1},
    {0x672C, 0x967B, 1},
    {0x8A9E, 0x8CEA, 1},
};

const WCHAR kShiftJisDefault = 0x30FB;
const WCHAR kReplacement = 0xFFFD;

WCHAR unitOf1252(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte; }

// The byte of a unit in Windows-1252, or -1 when it has none.
int byteOf1252(WCHAR unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i) {
    if (kHighHalf[i] == unit) return 0x80 + i;
  }
  return -1;
}

bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

WCHAR unitOfPair(unsigned pair) {
  for (const PairRun& r : kPairRuns) {
    if (pair >= r.firstPair && pair < r.firstPair + r.length) return static_cast<WCHAR>(r.firstUnit + pair - r.firstPair);
  }
  return 0;
}

unsigned pairOfUnit(WCHAR unit) {
  for (const PairRun& r : kPairRuns) {
    if (unit >= r.firstUnit && unit < r.firstUnit + r.length) return r.firstPair + (unit - r.firstUnit);
  }
  return 0;
}

// One character of platform text: the bytes it takes and its UTF-16 units;
// no units when the bytes form no character.
struct Character {
  int bytes;
  int units;
  WCHAR unit[2];
};

Character decodeShiftJis(const unsigned char* p, int available) {
  const unsigned b = p[0];
  if (b < 0x80) return {1, 1, {static_cast<WCHAR>(b), 0}};
  if (b >= 0xA1 && b <= 0xDF) return {1, 1, {static_cast<WCHAR>(0xFF61 + b - 0xA1), 0}};
  if (!isLeadByte(b) || available < 2 || !isTrailByte(p[1])) return {1, 0, {0, 0}};
  const WCHAR unit = unitOfPair(b << 8 | p[1]);
  return {2, unit != 0 ? 1 : 0, {unit, 0}};
}

Character decodeUtf8(const unsigned char* p, int available) {
  const unsigned b = p[0];
  if (b < 0x80) return {1, 1, {static_cast<WCHAR>(b), 0}};
  int length;
  unsigned value;
  unsigned least;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, value = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, value = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, value = b & 0x07, least = 0x10000;
  } else {
    return {1, 0, {0, 0}};
  }
  int n = 1;
  for (; n < length && n < available && (p[n] & 0xC0) == 0x80; ++n) value = value << 6 | (p[n] & 0x3Fu);
  if (n < length) return {n, 0, {0, 0}};  // cut short: one character that is not
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return {1, 0, {0, 0}};
  if (value < 0x10000) return {length, 1, {static_cast<WCHAR>(value), 0}};
  value -= 0x10000;
  return {length, 2, {static_cast<WCHAR>(0xD800 + (value >> 10)), static_cast<WCHAR>(0xDC00 + (value & 0x3FF))}};
}

Character decode(UINT codePage, const unsigned char* p, int available) {
  if (codePage == kShiftJis) return decodeShiftJis(p, available);
  if (codePage == CP_UTF8) return decodeUtf8(p, available);
  return {1, 1, {unitOf1252(p[0]), 0}};
}

WCHAR defaultUnit(UINT codePage) { return codePage == kShiftJis ? kShiftJisDefault : kReplacement; }

template <size_t N>
int bestFitIn(const BestFit (&fits)[N], WCHAR unit) {
  for (const BestFit& f : fits) {
    if (f.unit == unit) return static_cast<unsigned char>(f.byte);
  }
  return -1;
}

// The bytes of the character at the head of `units` into `out`; answers their
// count, or -1 when the code page has none for it. `*used` is the units taken.
int encode(UINT codePage, const WCHAR* units, int available, bool bestFit, unsigned char* out, int* used) {
  const WCHAR u = units[0];
  *used = 1;
  if (codePage == CP_UTF8) {
    if (u < 0x80) return out[0] = static_cast<unsigned char>(u), 1;
    if (u < 0x800) return out[0] = static_cast<unsigned char>(0xC0 | u >> 6), out[1] = 0x80 | (u & 0x3F), 2;
    const bool high = u >= 0xD800 && u < 0xDC00;
    if (high && available > 1 && units[1] >= 0xDC00 && units[1] < 0xE000) {
      const unsigned value = 0x10000 + ((u - 0xD800u) << 10) + (units[1] - 0xDC00u);
      out[0] = static_cast<unsigned char>(0xF0 | value >> 18);
      out[1] = static_cast<unsigned char>(0x80 | (value >> 12 & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
      *used = 2;
      return 4;
    }
    if (u >= 0xD800 && u < 0xE000) return -1;
    out[0] = static_cast<unsigned char>(0xE0 | u >> 12);
    out[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 3;
  }
  int byte = -1;
  if (codePage == kShiftJis) {
    if (u < 0x80) byte = u;
    if (u >= 0xFF61 && u <= 0xFF9F) byte = 0xA1 + (u - 0xFF61);
    if (const unsigned pair = pairOfUnit(u)) {
      out[0] = static_cast<unsigned char>(pair >> 8);
      out[1] = static_cast<unsigned char>(pair & 0xFF);
      return 2;
    }
    if (byte < 0 && bestFit) byte = bestFitIn(kBestFitsShiftJis, u);
  } else {
    byte = byteOf1252(u);
    if (byte < 0 && bestFit) byte = bestFitIn(kBestFits1252, u);
  }
  if (byte < 0) return -1;
  out[0] = static_cast<unsigned char>(byte);
  return 1;
}

// The length the platform takes for an input count: -1 means up to and including the zero.
template <class Unit>
int inputLength(const Unit* text, int count) {
  if (count != -1) return count;
  int n = 0;
  while (text[n] != 0) ++n;
  return n + 1;
}

}  // namespace

size_t wholeCharactersWithin(const std::string& text, size_t room) {
  const UINT codePage = ansiCodePage();
  if (codePage == kWindows1252) return text.size() < room ? text.size() : room;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = 0;
  while (n < text.size()) {
    const int available = static_cast<int>(text.size() - n < 8 ? text.size() - n : 8);
    const size_t bytes = static_cast<size_t>(decode(codePage, p + n, available).bytes);
    if (n + bytes > room) break;
    n += bytes;
  }
  return n;
}

size_t utf16Length(const std::string& text) {
  const UINT codePage = ansiCodePage();
  if (codePage == kWindows1252) return text.size();  // one unit for every byte, counted without a walk
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t units = 0;
  for (size_t n = 0; n < text.size();) {
    const int available = static_cast<int>(text.size() - n < 8 ? text.size() - n : 8);
    const Character c = decode(codePage, p + n, available);
    units += c.units != 0 ? static_cast<size_t>(c.units) : 1;
    n += static_cast<size_t>(c.bytes);
  }
  return units;
}

std::u16string wideOf(const std::string& text, UINT codePage) {
  std::u16string wide;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    Character c = decode(codePage, p + i, length - i);
    if (c.units == 0) c.units = 1, c.unit[0] = defaultUnit(codePage);
    wide.append(reinterpret_cast<const char16_t*>(c.unit), static_cast<size_t>(c.units));
    i += c.bytes;
  }
  return wide;
}

std::string ansiOf(const std::u16string& wide, UINT codePage) {
  std::string text;
  const auto* units = reinterpret_cast<const WCHAR*>(wide.data());
  const int length = static_cast<int>(wide.size());
  for (int i = 0; i < length;) {
    unsigned char bytes[4];
    int used = 1;
    const int n = encode(codePage, units + i, length - i, codePage != CP_UTF8, bytes, &used);
    if (n < 0) {
      text += codePage == CP_UTF8 ? "\xEF\xBF\xBD" : "?";
    } else {
      text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    i += used;
  }
  return text;
}

void resetCodePage() { ansi().store(kWindows1252, std::memory_order_relaxed); }

}  // namespace standin

using namespace standin;

extern "C" {

UINT WINAPI GetACP(void) {
  countQuestion(Question::GetACP);
  return ansiCodePage();
}

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  countQuestion(Question::GetCPInfo);
  const UINT codePage = resolve(CodePage);
  if (codePage == 0 || lpCPInfo == nullptr || !successFlag("GetCPInfo")) return FALSE;
  std::memset(lpCPInfo, 0, sizeof *lpCPInfo);
  lpCPInfo->MaxCharSize = codePage == CP_UTF8 ? 4 : codePage == kShiftJis ? 2 : 1;
  lpCPInfo->DefaultChar[0] = '?';
  if (codePage == kShiftJis) {
    const BYTE leads[4] = {0x81, 0x9F, 0xE0, 0xFC};
    std::memcpy(lpCPInfo->LeadByte, leads, sizeof leads);
  }
  return TRUE;
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  recordCall("MultiByteToWideChar",
             {CodePage, dwFlags, address(lpMultiByteStr), static_cast<uint32_t>(cbMultiByte), address(lpWideCharStr),
              static_cast<uint32_t>(cchWideChar)});
  const UINT codePage = resolve(CodePage);
  if (codePage == 0 || (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) return 0;
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) return 0;
  if (cchWideChar > 0 && lpWideCharStr == nullptr) return 0;
  if (!successFlag("MultiByteToWideChar")) return 0;
  const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  const int length = inputLength(in, cbMultiByte);
  int count = 0;
  bool roomShort = false;
  // Windows-1252 a byte at a time, with no character record, as fast as the
  // platform's own table: the figures of long texts stay about the bridges.
  if (codePage == kWindows1252) {
    if (cchWideChar == 0) return length;
    const int n = length < cchWideChar ? length : cchWideChar;
    for (int i = 0; i < n; ++i) lpWideCharStr[i] = unitOf1252(in[i]);
    return length <= cchWideChar ? length : 0;
  }
  for (int i = 0; i < length;) {
    Character c = decode(codePage, in + i, length - i);
    if (c.units == 0) {
      if (strict) return 0;
      c.units = 1;
      c.unit[0] = defaultUnit(codePage);
    }
    // Like the platform, a buffer too small is filled as far as it goes, and the call fails.
    if (cchWideChar > 0 && !roomShort) {
      roomShort = count + c.units > cchWideChar;
      for (int u = 0; u < c.units && !roomShort; ++u) lpWideCharStr[count + u] = c.unit[u];
    }
    count += c.units;
    i += c.bytes;
  }
  return cchWideChar == 0 || !roomShort ? count : 0;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  recordCall("WideCharToMultiByte",
             {CodePage, dwFlags, address(lpWideCharStr), static_cast<uint32_t>(cchWideChar), address(lpMultiByteStr),
              static_cast<uint32_t>(cbMultiByte), address(lpDefaultChar), address(lpUsedDefaultChar)});
  const UINT codePage = resolve(CodePage);
  if (codePage == 0) return 0;
  if (codePage == CP_UTF8) {
    if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) return 0;
    if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) return 0;
  } else if ((dwFlags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS)) != 0) {
    return 0;
  }
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0) return 0;
  if (cbMultiByte > 0 && lpMultiByteStr == nullptr) return 0;
  const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
  const bool bestFit = codePage != CP_UTF8 && (dwFlags & WC_NO_BEST_FIT_CHARS) == 0;
  const char defaultChar = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
  const int length = inputLength(lpWideCharStr, cchWideChar);
  BOOL usedDefault = FALSE;
  int i = 0;
  if (codePage == kWindows1252) {
    // Units that are the same numbers as their bytes go straight, as fast as
    // the platform's own table, as far as they go.
    for (; i < length; ++i) {
      const WCHAR u = lpWideCharStr[i];
      if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) break;
      if (i < cbMultiByte) lpMultiByteStr[i] = static_cast<char>(u);
    }
  }
  int size = i;
  bool roomShort = cbMultiByte > 0 && size > cbMultiByte;
  while (i < length) {
    unsigned char bytes[4];
    int used = 1;
    int n = encode(codePage, lpWideCharStr + i, length - i, bestFit, bytes, &used);
    if (n < 0) {
      if (strict) return 0;
      usedDefault = TRUE;
      if (codePage == CP_UTF8) {
        n = 3, bytes[0] = 0xEF, bytes[1] = 0xBF, bytes[2] = 0xBD;
      } else {
        n = 1, bytes[0] = static_cast<unsigned char>(defaultChar);
      }
    }
    // Whole characters only, as far as the room goes.
    if (cbMultiByte > 0 && !roomShort) {
      roomShort = size + n > cbMultiByte;
      if (!roomShort) std::memcpy(lpMultiByteStr + size, bytes, static_cast<size_t>(n));
    }
    size += n;
    i += used;
  }
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault;
  return cbMultiByte == 0 || !roomShort ? size : 0;
}

// --- control ---

int standin_set_code_page(uint32_t code_page) {
  if (code_page == CP_ACP || !known(code_page)) return 0;
  ansi().store(code_page, std::memory_order_relaxed);
  return 1;
}

int standin_switch_code_page(uint32_t code_page) {
  if (code_page == CP_ACP || !known(code_page)) return 0;
  const UINT from = ansiCodePage();
  if (from != code_page) {
    // Held as the platform holds names, in UTF-16: what the old code page
    // showed, the new one shows as far as it can.
    recodeSpooler(from, code_page);
    recodeWindowManager(from, code_page);
  }
  return standin_set_code_page(code_page);
}

int standin_to_ansi(const uint16_t* units, int count, char* buffer, int size) {
  const std::string text =
      ansiOf(std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(count)), ansiCodePage());
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

int standin_from_ansi(const char* text, uint16_t* units, int size) {
  const std::u16string wide = wideOf(text, ansiCodePage());
  const size_t n = wide.size() < static_cast<size_t>(size) ? wide.size() : static_cast<size_t>(size);
  if (units != nullptr) std::memcpy(units, wide.data(), n * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

}  // extern "C"
