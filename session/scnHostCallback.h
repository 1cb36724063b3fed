// The function the host passes at session open; every command goes through it.
#pragma once

#include <cstdint>

#include "platform/scnCallConv.h"

using tAutoHostCallback = int32_t(SCN_STDCALL*)(uint32_t sessionHandle, int32_t sessionNumber, int32_t commandCode,
                                                void* record, int32_t msgContext, int32_t msgTag, int32_t* errOut);
