/*
 * Turns the compiled-in list of export lines into the entries of a sweep, each with its argument
 * letters and the results expected detached and attached. Each line's decorated name gives the
 * number of argument words, and its annotation is split at the bars and checked against that
 * number. The result fields are then parsed down to single values. A parser that fails leaves a
 * message in the error string passed down to it, and the line is reported under its name instead
 * of becoming an entry.
 */
#include "export_sweep.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "hostsim.h"

namespace hostsim {

const std::vector<ExportLine> kVornexExportLines = {
#include "vornex_export_lines.inc"
};

namespace {

std::string Trim(const std::string& text) {
    // A blank text has to return early, since substr would throw if it started at npos.
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Empty parts are kept and the result has at least one part: "a||b" gives three, and an empty text
// gives one empty part. Callers can therefore count fields and read the first without a check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "skip <reason>": true with the reason, which must not be empty.
bool ParseSkip(const std::string& field, std::string& reason, std::string& error) {
    // The space in the prefix keeps a word such as "skipped" from counting as a skip. False means
    // the field is no skip at all; a skip without a reason returns true with the error set, so
    // callers must look at the error too.
    if (field != "skip" && !StartsWith(field, "skip ")) return false;
    reason = Trim(field.substr(4));
    if (reason.empty()) error = "skip needs a reason";
    return true;
}

// A 32-bit value: decimal (negative allowed) or 0x hex.
bool ParseNumber(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (StartsWith(text, "0x") || StartsWith(text, "0X")) {
        // At most eight digits may follow the prefix, which keeps the value within 32 bits.
        if (text.size() == 2 || text.size() > 10) return false;
        unsigned long v = std::strtoul(begin + 2, &end, 16);
        value = static_cast<uint32_t>(v);
    } else {
        long long v = std::strtoll(begin, &end, 10);
        // Signed and unsigned spellings are both accepted, so -1 and 4294967295 give the same
        // word, 0xFFFFFFFF.
        if (v < -2147483648LL || v > 4294967295LL) return false;
        value = static_cast<uint32_t>(v);
    }
    // The whole text must be consumed, so "12abc" fails, though value has already been overwritten
    // with 12. The first character is tested because strtoll skips leading white space.
    return errno == 0 && *end == '\0' && !std::isspace(static_cast<unsigned char>(begin[0]));
}

bool ParseResult(const std::string& text, SweepResult& result, std::string& error) {
    if (text == "any") {
        result.kind = SweepResult::Kind::kAny;
        return true;
    }
    if (StartsWith(text, "f:")) {
        std::string bits = text.substr(2);
        if (bits == "any") {
            result.kind = SweepResult::Kind::kAny;
        } else if (ParseNumber(bits, result.value)) {
            result.kind = SweepResult::Kind::kFloat;
        } else {
            error = "'" + text + "' is not f:<bits> (0x hex or decimal) or f:any";
            return false;
        }
        return true;
    }
    if (StartsWith(text, "str:")) {
        result.kind = SweepResult::Kind::kText;
        // The text cannot hold a slash or a bar, as the annotation has already been split at both.
        result.text = text.substr(4);
        return true;
    }
    if (ParseNumber(text, result.value)) {
        result.kind = SweepResult::Kind::kValue;
        return true;
    }
    error = "'" + text + "' is not a result (a 32-bit value, f:<bits>, str:<text> or any)";
    return false;
}

// Looks at the spelling because "f:any" is stored as plain kAny, which no longer tells that the
// result is a float.
bool IsFloatForm(const std::string& text) { return StartsWith(text, "f:"); }

// A result field; `floats` counts its f: results, `results` all of them.
bool ParseField(const std::string& field, SweepExpectation& expectation, int& floats, int& results,
                std::string& error) {
    if (ParseSkip(field, expectation.reason, error)) {
        expectation.skip = true;
        return error.empty();
    }
    std::vector<std::string> cases = Split(field, '/');
    if (cases.size() > 2) {
        error = "'" + field + "' names more than two results";
        return false;
    }
    if (!ParseResult(cases[0], expectation.first, error)) return false;
    // A single result stands for both cases: "5" expects 5 twice, while "0/1" expects 0 and then
    // 1.
    expectation.second = expectation.first;
    if (cases.size() == 2 && !ParseResult(cases[1], expectation.second, error)) return false;
    for (const std::string& c : cases) {
        ++results;
        if (IsFloatForm(c)) ++floats;
    }
    return true;
}

bool ParseEntry(const ExportLine& line, SweepEntry& entry, std::string& error) {
    entry.name = line.name;
    // The number after the last @ is the size of the arguments in bytes, so a name ending in @12
    // takes three words.
    size_t at = entry.name.rfind('@');
    uint32_t bytes = 0;
    if (at == std::string::npos || !ParseNumber(entry.name.substr(at + 1), bytes) || bytes % 4 != 0) {
        error = "not a decorated stdcall name";
        return false;
    }
    entry.argumentWords = bytes / 4;
    if (line.annotation == nullptr) {
        error = "has no sweep annotation (# sweep: <arguments> | <detached> | <attached>)";
        return false;
    }
    std::string text = Trim(line.annotation);
    // A skip in place of the whole annotation covers both states with the same reason; the
    // argument letters stay empty and are not compared with the name.
    if (ParseSkip(text, entry.detached.reason, error)) {
        entry.skip = entry.detached.skip = entry.attached.skip = true;
        entry.attached.reason = entry.detached.reason;
        return error.empty();
    }
    std::vector<std::string> fields = Split(text, '|');
    if (fields.size() != 3) {
        error = "annotation '" + text + "' is not <arguments> | <detached> | <attached>";
        return false;
    }
    // A lone dash means no arguments and leaves the letters empty, which matches only a name
    // ending in @0.
    if (fields[0] != "-") {
        for (char c : fields[0]) {
            if (c == ' ') continue;
            if (std::string("vtips").find(c) == std::string::npos) {
                error = std::string("argument letter '") + c + "' is none of v t i p s";
                return false;
            }
            entry.letters += c;
        }
    }
    if (entry.letters.size() != entry.argumentWords) {
        error = "annotation gives " + std::to_string(entry.letters.size()) + " arguments, the name " +
                std::to_string(entry.argumentWords);
        return false;
    }
    int floats = 0, results = 0;
    if (!ParseField(fields[1], entry.detached, floats, results, error)) return false;
    if (!ParseField(fields[2], entry.attached, floats, results, error)) return false;
    // One flag describes the return type for the whole entry, so the counts run across both
    // fields. "f:any" beside "0" gives one float out of two results and is refused; a skipped
    // field adds to neither count.
    if (floats != 0 && floats != results) {
        error = "mixes float (f:) and other results";
        return false;
    }
    // With both fields skipped there are no results, and the flag stays false.
    entry.floatResult = results > 0 && floats == results;
    return true;
}

}  // namespace

std::string SweepResult::Describe() const {
    switch (kind) {
        // The signed reading follows in brackets, so 0xFFFFFFFF is shown with (-1).
        case Kind::kValue: return Hex(value) + " (" + std::to_string(static_cast<int32_t>(value)) + ")";
        case Kind::kFloat: return "f:" + Hex(value);
        case Kind::kText: return "str:" + text;
        case Kind::kAny: return "any";
    }
    return "?";
}

// Entries keep the order of the lines, but a rejected line leaves no gap, so their indices need
// not match. Messages are appended to whatever errors already holds.
std::vector<SweepEntry> ParseSweepTable(const std::vector<ExportLine>& lines, std::vector<std::string>& errors) {
    std::vector<SweepEntry> entries;
    for (const ExportLine& line : lines) {
        // A fresh entry is needed for each line because ParseEntry appends to the letters.
        SweepEntry entry;
        std::string error;
        if (ParseEntry(line, entry, error)) {
            entries.push_back(entry);
        } else {
            errors.push_back(std::string(line.name) + ": " + error);
        }
    }
    return entries;
}

}  // namespace hostsim
