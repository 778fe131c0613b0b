// MemCopy's cases, run on the export and (natively) on each routine it picks
// between, so the path for processors without SSE2 is checked on this one.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

// (source, destination, count), as MemCopy takes them.
using CopyFunction = void (*)(uint32_t, uint32_t, uint32_t);
struct NamedCopy {
    const char* name;
    CopyFunction copy;
};
class CopyRoutine : public testing::TestWithParam<NamedCopy> {};
