// The record of a line event: the leg, a second leg or code, a flag.
#pragma once

#include "tools/wire/wireRecords.h"

namespace hs {

inline Bytes LineEvent(int32_t node, int32_t second = 0, uint8_t flag = 0) {
  Bytes r = Record(kLineEventSize);
  SetI32(r.data(), kLineNode, node);
  SetI32(r.data(), kLineSecond, second);
  r[kLineEventFlag] = flag;
  return r;
}

}  // namespace hs
