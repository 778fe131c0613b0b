// The copy MemCopy uses on a processor without SSE2, through the same cases
// as the export (this machine always takes the SSE2 path).
#include "copy.h"
#include "memcopy_cases.h"

namespace {

void CopyWithoutSse2(uint32_t source, uint32_t destination, uint32_t count) {
    pellam::CopyWithoutVectors(static_cast<unsigned char*>(pellam::At(destination)),
                               static_cast<const unsigned char*>(pellam::At(source)), count,
                               pellam::Disjoint(source, destination, count));
}

INSTANTIATE_TEST_SUITE_P(WithoutSse2, CopyRoutine, testing::Values(NamedCopy{"CopyWithoutVectors", CopyWithoutSse2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
