// The kernel's code page conversion, as far as the bridges use it: the ANSI
// code page is Windows-1252, and nothing else is converted.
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
#include "state.h"

namespace standin {
namespace {

const UINT kWindows1252 = 1252;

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
const BestFit kBestFits[] = {
    {0x221E, '8'},  // infinity
    {0xFF02, '"'},  // fullwidth quotation mark
    {0x2212, '-'},  // minus sign
    {0x03A9, 'O'},  // capital omega
};

WCHAR unitOf(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte; }

// The byte of a unit, or -1 when the code page has none.
int byteOf(WCHAR unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i) {
    if (kHighHalf[i] == unit) return 0x80 + i;
  }
  return -1;
}

int bestFitOf(WCHAR unit) {
  for (const BestFit& f : kBestFits) {
    if (f.unit == unit) return static_cast<unsigned char>(f.byte);
  }
  return -1;
}

bool isAnsi(UINT codePage) { return codePage == CP_ACP || codePage == kWindows1252; }

// The length the platform takes for an input count: -1 means up to and including the zero.
template <class Unit>
int inputLength(const Unit* text, int count) {
  if (count != -1) return count;
  int n = 0;
  while (text[n] != 0) ++n;
  return n + 1;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

UINT WINAPI GetACP(void) {
  recordCall("GetACP", {});
  return kWindows1252;
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  recordCall("MultiByteToWideChar",
             {CodePage, dwFlags, address(lpMultiByteStr), static_cast<uint32_t>(cbMultiByte), address(lpWideCharStr),
              static_cast<uint32_t>(cchWideChar)});
  if (!isAnsi(CodePage) || (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) return 0;
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) return 0;
  if (cchWideChar > 0 && lpWideCharStr == nullptr) return 0;
  const int length = inputLength(lpMultiByteStr, cbMultiByte);
  if (cchWideChar == 0) return length;  // one unit for every byte
  // Like the platform, a buffer too small is filled as far as it goes, and the call fails.
  const int n = length < cchWideChar ? length : cchWideChar;
  for (int i = 0; i < n; ++i) lpWideCharStr[i] = unitOf(static_cast<unsigned char>(lpMultiByteStr[i]));
  return length <= cchWideChar ? length : 0;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  recordCall("WideCharToMultiByte",
             {CodePage, dwFlags, address(lpWideCharStr), static_cast<uint32_t>(cchWideChar), address(lpMultiByteStr),
              static_cast<uint32_t>(cbMultiByte), address(lpDefaultChar), address(lpUsedDefaultChar)});
  if (!isAnsi(CodePage) || (dwFlags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS)) != 0) return 0;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0) return 0;
  if (cbMultiByte > 0 && lpMultiByteStr == nullptr) return 0;
  const bool bestFit = (dwFlags & WC_NO_BEST_FIT_CHARS) == 0;
  const char defaultChar = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
  const int length = inputLength(lpWideCharStr, cchWideChar);
  BOOL usedDefault = FALSE;
  for (int i = 0; i < length; ++i) {
    int byte = byteOf(lpWideCharStr[i]);
    if (byte < 0 && bestFit) byte = bestFitOf(lpWideCharStr[i]);
    if (byte < 0) {
      usedDefault = TRUE;
      byte = static_cast<unsigned char>(defaultChar);
    }
    if (cbMultiByte > 0 && i < cbMultiByte) lpMultiByteStr[i] = static_cast<char>(byte);
  }
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault;
  if (cbMultiByte == 0) return length;  // one byte for every unit
  return length <= cbMultiByte ? length : 0;
}

}  // extern "C"
