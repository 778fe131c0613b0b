// The export sweep's table: for each vornex export, what to pass and what it
// must return before attachment, while attached with empty host handles, and
// after detachment. It is read from the "# sweep:" comments of
// vornex/exports.txt (their format is described at the top of that file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// One line of the export list as the build extracted it.
struct ExportLine {
    const char* name;        // decorated, "_SetRenderState@8"
    const char* annotation;  // the text after "# sweep:", null when there is none
};

// The export list of vornex.dll with its annotations (generated at configure time).
extern const std::vector<ExportLine> kVornexExportLines;

struct SweepResult {
    enum class Kind { kValue, kFloat, kText, kAny };
    Kind kind = Kind::kAny;
    uint32_t value = 0;  // the value, or a float's bits
    std::string text;    // kText: the NUL-terminated text the result points to
    std::string Describe() const;
};

// A result field: skipped (with the reason), one result for both cases, or
// a result for each of the two cases (before/after attachment; handle 0 /
// empty frame).
struct SweepExpectation {
    bool skip = false;
    std::string reason;
    SweepResult first;
    SweepResult second;  // equal to first unless the field names two
};

struct SweepEntry {
    std::string name;
    uint32_t argumentWords = 0;  // from the decoration, @N / 4
    std::string letters;         // one of v t i p s per argument
    bool floatResult = false;    // the results are f: ones (returned on the x87 stack)
    bool skip = false;           // the whole export (reason in detached.reason)
    SweepExpectation detached;   // first: before attachment, second: after detachment
    SweepExpectation attached;   // first: handles 0, second: empty frames
    bool TakesHandles() const { return letters.find_first_of("ti") != std::string::npos; }
};

// Parses every line; each line that has no annotation or a malformed one
// adds one message to `errors` (naming the export) and no entry.
std::vector<SweepEntry> ParseSweepTable(const std::vector<ExportLine>& lines, std::vector<std::string>& errors);

}  // namespace hostsim
