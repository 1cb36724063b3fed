// The host boundary's calling convention and export visibility.
#pragma once

#if defined(_WIN32)
#define SCN_STDCALL __stdcall
#define SCN_EXPORT
#else
#define SCN_STDCALL __attribute__((stdcall))
#define SCN_EXPORT __attribute__((visibility("default")))
#endif
