// The kernel's code page conversion, as far as the bridges use it. The ANSI
// code page is Windows-1252 unless a test chooses another: UTF-8 (65001) or
// one of the code pages held by table (932, 936, 949, 950, 1250, 1251);
// CP_UTF8 is always there as well.
//
// Windows-1252 as the platform has it: 0x00-0x7F and 0xA0-0xFF are the same
// numbers in Unicode, 0x80-0x9F follow the published table. Its five undefined
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become U+0081, U+008D, U+008F, U+0090
// and U+009D and back, even with MB_ERR_INVALID_CHARS, as a probe of the
// platform's own conversion showed, so every byte is a character and every
// byte string comes back unchanged. Other characters have no byte: each UTF-16
// unit of one (each half of a surrogate pair too) becomes the default character.
// Without WC_NO_BEST_FIT_CHARS many take the look-alike of the platform's table
// instead (A for A with macron, 8 for infinity), so that a test shows whether a
// caller asked for exact text. Its characters go by the table above, without
// a look-up, as fast as the platform's own.
//
// The code pages held by table come whole from the platform's own table files
// (tools/README.md): every character both ways, the look-alikes a conversion
// without WC_NO_BEST_FIT_CHARS gives, the default characters and the lead
// bytes. A lead byte followed by any byte but zero takes both: a pair that the
// table lacks is one default character (U+30FB for 932, "?" for the others).
// A lead byte at the end or before a zero is a default character of its own.
// The bytes that a code page leaves undefined come as U+F8F0-U+F8FF (0xA0 and
// 0xFD-0xFF of 932, 0xFF of 936, 949 and 950): characters, and back, but
// under MB_ERR_INVALID_CHARS they form none, as the platform refuses them
// (seen under Wine; tests/wine compares every character).
// A unit whose bytes decode to another unit is a look-alike: without
// WC_NO_BEST_FIT_CHARS it takes those bytes, with it the default character.
//
// UTF-8 in its standard form, one to four bytes a character. An overlong form,
// an encoded surrogate or a stray byte forms no character and becomes U+FFFD.
// As the platform documents, for UTF-8 WideCharToMultiByte takes no flag but
// WC_ERR_INVALID_CHARS and neither a default character nor the question
// whether one was used: the call fails otherwise. A lone surrogate becomes
// U+FFFD's bytes, or fails the call under WC_ERR_INVALID_CHARS.
#include "codepage_tables.h"
#include "state.h"

#include <standin_control.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace standin {
namespace {

const UINT kWindows1252 = 1252;

using tables::Table;

const Table* tableOf(UINT codePage) {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    if (tables::kTables[i].id == codePage) return &tables::kTables[i];
  }
  return nullptr;
}

// Read without a lock, as a platform reads its own: GetACP costs a load.
std::atomic<UINT>& ansi() {
  static std::atomic<UINT> codePage{kWindows1252};
  return codePage;
}

UINT ansiCodePage() { return ansi().load(std::memory_order_relaxed); }

bool known(UINT codePage) { return codePage == CP_UTF8 || tableOf(codePage) != nullptr; }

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

// One character of platform text: the bytes it takes and its UTF-16 units;
// no units when the bytes form no character. `undefined`: a character that
// MB_ERR_INVALID_CHARS refuses.
struct Character {
  int bytes;
  int units;
  WCHAR unit[2];
  bool undefined;
};

bool isLead(const Table& t, unsigned b) { return t.rowOf != nullptr && t.rowOf[b] != 0; }

// The unit of a code (a byte, or lead byte << 8 | trail byte), and whether it is one.
WCHAR unitOfCode(const Table& t, unsigned code, bool* valid) {
  WCHAR unit = t.unicodeDefault;
  if (code < 0x100) {
    unit = t.single[code];
  } else {
    const unsigned trail = code & 0xFF;
    const unsigned width = t.lastTrail - t.firstTrail + 1u;
    if (trail >= t.firstTrail && trail <= t.lastTrail) unit = t.rows[(t.rowOf[code >> 8] - 1u) * width + trail - t.firstTrail];
  }
  *valid = unit != t.unicodeDefault || code == t.defaultCode;
  return unit;
}

Character decodeTable(const Table& t, const unsigned char* p, int available) {
  const unsigned b = p[0];
  unsigned code = b;
  int bytes = 1;
  if (isLead(t, b)) {
    if (available < 2 || p[1] == 0) return {1, 0, {0, 0}, false};
    code = b << 8 | p[1];
    bytes = 2;
  }
  bool valid;
  const WCHAR unit = unitOfCode(t, code, &valid);
  if (!valid) return {bytes, 0, {0, 0}, false};
  return {bytes, 1, {unit, 0}, unit >= 0xF8F0 && unit <= 0xF8FF};
}

// For every unit the code that encodes it, kNoCode for none: the first code
// that decodes to it, or what the table's way back says instead. Built on
// first use, once for each code page.
const uint16_t kNoCode = 0xFFFF;  // no code page here has 0xFF as a lead byte

const uint16_t* encodings(const Table& t) {
  struct Built {
    std::once_flag once;
    std::vector<uint16_t> codes;
  };
  static Built built[tables::kTableCount];
  Built& b = built[&t - tables::kTables];
  std::call_once(b.once, [&t, &b] {
    b.codes.assign(0x10000, kNoCode);
    for (unsigned code = 0; code < 0x10000; ++code) {
      if (code < 0x100 ? isLead(t, code) : !isLead(t, code >> 8) || (code & 0xFF) == 0) continue;
      bool valid;
      const WCHAR unit = unitOfCode(t, code, &valid);
      if (valid && b.codes[unit] == kNoCode) b.codes[unit] = static_cast<uint16_t>(code);
    }
    for (size_t i = 0; i < t.encodingCount; ++i) {
      const uint32_t e = t.encodings[i];
      b.codes[e >> 16] = (e & 0xFFFF) != 0 ? static_cast<uint16_t>(e & 0xFFFF) : kNoCode;
    }
  });
  return b.codes.data();
}

// The bytes of a unit into `out`: their count, or -1 when the code page has
// none for it, or only a look-alike and `bestFit` is false.
int encodeTable(const Table& t, WCHAR unit, bool bestFit, unsigned char* out) {
  const uint16_t code = encodings(t)[unit];
  if (code == kNoCode) return -1;
  if (!bestFit) {
    bool valid;
    if (unitOfCode(t, code, &valid) != unit || !valid) return -1;
  }
  if (code < 0x100) return out[0] = static_cast<unsigned char>(code), 1;
  out[0] = static_cast<unsigned char>(code >> 8);
  out[1] = static_cast<unsigned char>(code & 0xFF);
  return 2;
}

Character decodeUtf8(const unsigned char* p, int available) {
  const unsigned b = p[0];
  if (b < 0x80) return {1, 1, {static_cast<WCHAR>(b), 0}, false};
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
    return {1, 0, {0, 0}, false};
  }
  int n = 1;
  for (; n < length && n < available && (p[n] & 0xC0) == 0x80; ++n) value = value << 6 | (p[n] & 0x3Fu);
  if (n < length) return {n, 0, {0, 0}, false};  // cut short: one character that is not
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return {1, 0, {0, 0}, false};
  if (value < 0x10000) return {length, 1, {static_cast<WCHAR>(value), 0}, false};
  value -= 0x10000;
  return {length, 2, {static_cast<WCHAR>(0xD800 + (value >> 10)), static_cast<WCHAR>(0xDC00 + (value & 0x3FF))},
          false};
}

Character decode(UINT codePage, const unsigned char* p, int available) {
  if (codePage == CP_UTF8) return decodeUtf8(p, available);
  if (codePage != kWindows1252) return decodeTable(*tableOf(codePage), p, available);
  return {1, 1, {unitOf1252(p[0]), 0}, false};
}

WCHAR defaultUnit(UINT codePage) {
  return codePage == CP_UTF8 || codePage == kWindows1252 ? kReplacement : tableOf(codePage)->unicodeDefault;
}

// Windows-1252's look-alike of a unit, from its table, or -1 for none: its
// other characters take the faster way of the table above.
int lookAlike1252(WCHAR unit) {
  static const Table* const table = tableOf(kWindows1252);
  const uint32_t* end = table->encodings + table->encodingCount;
  const uint32_t* e = std::lower_bound(table->encodings, end, static_cast<uint32_t>(unit) << 16);
  return e != end && (*e >> 16) == unit && (*e & 0xFF) != 0 ? static_cast<int>(*e & 0xFF) : -1;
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
  if (codePage != kWindows1252) return encodeTable(*tableOf(codePage), u, bestFit, out);
  int byte = byteOf1252(u);
  if (byte < 0 && bestFit) byte = lookAlike1252(u);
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

namespace {

BOOL codePageInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  const UINT codePage = resolve(CodePage);
  if (codePage == 0 || lpCPInfo == nullptr || !successFlag("GetCPInfo")) return FALSE;
  std::memset(lpCPInfo, 0, sizeof *lpCPInfo);
  const Table* t = tableOf(codePage);
  lpCPInfo->MaxCharSize = codePage == CP_UTF8 ? 4 : t != nullptr ? t->maxCharSize : 1;
  lpCPInfo->DefaultChar[0] = t != nullptr ? t->defaultByte : '?';
  if (t != nullptr) std::memcpy(lpCPInfo->LeadByte, t->leadRanges, sizeof t->leadRanges);
  return TRUE;
}

int toWide(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
           int cchWideChar) {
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
    if (c.units == 0 || (strict && c.undefined)) {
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

int toBytes(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
            int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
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

}  // namespace

void resetCodePage() { ansi().store(kWindows1252, std::memory_order_relaxed); }

}  // namespace standin

using namespace standin;

extern "C" {

UINT WINAPI GetACP(void) {
  if (!questionWatched()) return countQuestion(Question::GetACP), ansiCodePage();
  const Entered call("GetACP", {});
  return call.answer(ansiCodePage());
}

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  if (!questionWatched()) return countQuestion(Question::GetCPInfo), codePageInfo(CodePage, lpCPInfo);
  const Entered call("GetCPInfo", {CodePage, address(lpCPInfo)});
  if (call.forcedToFail()) return call.answer(FALSE);
  return call.answer(codePageInfo(CodePage, lpCPInfo));
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  const Entered call("MultiByteToWideChar", {CodePage, dwFlags, address(lpMultiByteStr),
                                             static_cast<uint32_t>(cbMultiByte), address(lpWideCharStr),
                                             static_cast<uint32_t>(cchWideChar)});
  if (call.forcedToFail()) return call.answer(0);
  return call.answer(toWide(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar));
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  const Entered call("WideCharToMultiByte", {CodePage, dwFlags, address(lpWideCharStr),
                                             static_cast<uint32_t>(cchWideChar), address(lpMultiByteStr),
                                             static_cast<uint32_t>(cbMultiByte), address(lpDefaultChar),
                                             address(lpUsedDefaultChar)});
  if (call.forcedToFail()) return call.answer(0);
  return call.answer(toBytes(CodePage, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte,
                             lpDefaultChar, lpUsedDefaultChar));
}

// --- control ---

int standin_set_code_page(uint32_t code_page) {
  if (code_page == CP_ACP || !known(code_page)) return 0;
  ansi().store(code_page, std::memory_order_relaxed);
  return 1;
}

uint32_t standin_code_page(void) { return ansiCodePage(); }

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

int standin_first_unheld(const uint16_t* units, int count) {
  return standin_first_unheld_in(ansiCodePage(), units, count);
}

int standin_first_unheld_in(uint32_t codePage, const uint16_t* units, int count) {
  if (codePage == CP_ACP || !known(codePage)) return -2;
  const auto* wide = reinterpret_cast<const WCHAR*>(units);
  for (int i = 0; i < count;) {
    unsigned char bytes[4];
    int used = 1;
    if (encode(codePage, wide + i, count - i, false, bytes, &used) < 0) return i;
    i += used;
  }
  return -1;
}

int standin_from_ansi(const char* text, uint16_t* units, int size) {
  const std::u16string wide = wideOf(text, ansiCodePage());
  const size_t n = wide.size() < static_cast<size_t>(size) ? wide.size() : static_cast<size_t>(size);
  if (units != nullptr) std::memcpy(units, wide.data(), n * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

}  // extern "C"
