// Writes how the platform converts every character of each code page named on
// the command line, one file cpNNN.txt each in the current folder: the code
// page's answers, every byte string of one character both leniently and with
// MB_ERR_INVALID_CHARS, and every UTF-16 unit with and without
// WC_NO_BEST_FIT_CHARS (units that have neither bytes nor a look-alike left
// out). Built for Windows, run under Wine, and for the host against the
// stand-in, so that the two files can be compared line by line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool isLead(const CPINFO& info, unsigned b) {
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    if (b >= info.LeadByte[i] && b <= info.LeadByte[i + 1]) return true;
  }
  return false;
}

void bytesToUnits(UINT codePage, const char* bytes, int length, FILE* out) {
  WCHAR units[4] = {};
  const int lenient = MultiByteToWideChar(codePage, 0, bytes, length, units, 4);
  std::fprintf(out, "M");
  for (int i = 0; i < length; ++i) std::fprintf(out, " %02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
  std::fprintf(out, " ->");
  for (int i = 0; i < lenient; ++i) std::fprintf(out, " %04x", static_cast<unsigned>(units[i]));
  WCHAR strict[4] = {};
  std::fprintf(out, " strict %d\n", MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, strict, 4));
}

// Writes the bytes of one conversion of a unit; false when it is the default character.
bool unitToBytes(UINT codePage, DWORD flags, WCHAR unit, char* line, size_t room) {
  char bytes[8] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, flags, &unit, 1, bytes, 8, nullptr, &usedDefault);
  int at = 0;
  for (int i = 0; i < n && at < static_cast<int>(room); ++i) {
    at += std::snprintf(line + at, room - static_cast<size_t>(at), " %02x",
                        static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
  }
  std::snprintf(line + at, room - static_cast<size_t>(at), " used %d", usedDefault ? 1 : 0);
  return !usedDefault;
}

bool dump(UINT codePage) {
  CPINFO info = {};
  if (!GetCPInfo(codePage, &info)) return false;
  char name[32];
  std::snprintf(name, sizeof name, "cp%u.txt", codePage);
  FILE* out = std::fopen(name, "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "code page %u: widest %u, default %02x, lead bytes", codePage, static_cast<unsigned>(info.MaxCharSize),
               static_cast<unsigned>(info.DefaultChar[0]));
  for (int i = 0; i < MAX_LEADBYTES; ++i) std::fprintf(out, " %02x", static_cast<unsigned>(info.LeadByte[i]));
  std::fprintf(out, "\n");
  for (unsigned b = 1; b < 256; ++b) {
    if (!isLead(info, b)) {
      const char one[1] = {static_cast<char>(b)};
      bytesToUnits(codePage, one, 1, out);
      continue;
    }
    const char alone[1] = {static_cast<char>(b)};
    bytesToUnits(codePage, alone, 1, out);
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char pair[2] = {static_cast<char>(b), static_cast<char>(trail)};
      bytesToUnits(codePage, pair, 2, out);
    }
  }
  for (unsigned u = 1; u < 0x10000; ++u) {
    char lenient[64], exact[64];
    const bool fits = unitToBytes(codePage, 0, static_cast<WCHAR>(u), lenient, sizeof lenient);
    const bool holds = unitToBytes(codePage, WC_NO_BEST_FIT_CHARS, static_cast<WCHAR>(u), exact, sizeof exact);
    if (fits || holds) std::fprintf(out, "W %04x ->%s exact%s\n", u, lenient, exact);
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const UINT codePage = static_cast<UINT>(std::strtoul(argv[i], nullptr, 10));
    if (!dump(codePage)) {
      std::fprintf(stderr, "code page %u: no answers, or cp%u.txt cannot be written\n", codePage, codePage);
      return 1;
    }
  }
  return 0;
}
