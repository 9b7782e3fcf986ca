// The code pages the stand-in converts by table, written at build time from
// the platform's own table files (tools/README.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace tables {

struct Table {
  uint32_t id;
  uint32_t maxCharSize;     // 1, or 2 for a code page with lead bytes
  uint8_t defaultByte;      // what a unit without bytes becomes
  uint16_t unicodeDefault;  // what bytes without a character become
  uint16_t defaultCode;     // the bytes that are unicodeDefault itself
  uint8_t leadRanges[12];   // first and last lead byte of each range, then zeros
  const uint16_t* single;   // the unit of each byte that is no lead byte
  const uint8_t* rowOf;     // for each byte: 0, or the number (from 1) of its row of pairs
  uint8_t firstTrail;       // a row holds the units of these trail bytes;
  uint8_t lastTrail;        // unicodeDefault where the pair forms no character
  const uint16_t* rows;
  // The way back where it is not the first code that decodes to a unit:
  // unit << 16 | code, in unit order; code 0 means no bytes.
  const uint32_t* encodings;
  size_t encodingCount;
};

constexpr size_t kTableCount = 7;
extern const Table kTables[];

}  // namespace tables
}  // namespace standin
