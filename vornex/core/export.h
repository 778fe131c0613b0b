// How a vornex export is declared: a C-named stdcall function. The Windows
// build exports it under its decorated name (_Name@N) from vornex/exports.txt.
#pragma once

#include <cstdint>

#define VX_EXPORT extern "C" __attribute__((stdcall))
