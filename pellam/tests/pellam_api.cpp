/*
 * Expands the export list into one static table, built on the first call from the pointers
 * Pellam() holds at that moment.
 */
#include "pellam_api.h"

#include <type_traits>

const ExportEntry* Exports(unsigned* count) {
    static const ExportEntry entries[] = {
#define PELLAM_EXPORT_ENTRY(name, bytes, result, arguments, routine) \
    {#name, bytes, std::is_same_v<result, float>, reinterpret_cast<const void*>(Pellam().name)},
        PELLAM_EXPORTS(PELLAM_EXPORT_ENTRY)
#undef PELLAM_EXPORT_ENTRY
    };
    *count = sizeof entries / sizeof entries[0];
    return entries;
}
