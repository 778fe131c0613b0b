// demo_host.exe [--dll PATH] [--out FOLDER] [/TYPEn /WIDTHn /HEIGHTn /BPPn /ADDITn]
// Runs every registered demo step (demo.h) and prints one line per step.
// Started with the launcher's switches it is the sample folder's game: it
// renders at the chosen size and also writes its lines to <program>.txt and
// its pictures to its own folder (unless --out names another), since a game
// the launcher starts has no console to print to.
// Exit code 0 only when every step worked.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "demo.h"

namespace demo {
namespace {

struct Step {
    int order;
    const char* name;
    StepFunction run;
};

std::vector<Step>& Steps() {
    static std::vector<Step> steps;
    return steps;
}

constexpr int kCleanUpFrom = 900;

// One of the launcher's switches, "/WIDTH640": true when `argument` is the
// switch `name` (any case) followed by a decimal number.
bool ReadSwitch(const char* argument, const char* name, long& value) {
    if (argument[0] != '/') return false;
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(argument[1 + i])) != name[i]) return false;
    }
    const char* digits = argument + 1 + length;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    char* end = nullptr;
    value = std::strtol(digits, &end, 10);
    return *end == '\0';
}

bool ReadSwitches(const char* argument, Switches& switches) {
    long value = 0;
    if (ReadSwitch(argument, "TYPE", value)) {
        switches.type = static_cast<int>(value);
    } else if (ReadSwitch(argument, "WIDTH", value) && value > 0 && value <= 4096) {
        switches.width = static_cast<DWORD>(value);
    } else if (ReadSwitch(argument, "HEIGHT", value) && value > 0 && value <= 4096) {
        switches.height = static_cast<DWORD>(value);
    } else if (ReadSwitch(argument, "BPP", value)) {
        switches.bpp = static_cast<int>(value);
    } else if (ReadSwitch(argument, "ADDIT", value)) {
        switches.addit = static_cast<int>(value);
    } else {
        return false;
    }
    switches.given = true;
    switches.text += (switches.text.empty() ? "" : " ") + std::string(argument);
    return true;
}

FILE* gLog = nullptr;

void Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
    if (gLog != nullptr) {
        va_start(arguments, format);
        std::vfprintf(gLog, format, arguments);
        va_end(arguments);
        std::fflush(gLog);
    }
}

}  // namespace

int RegisterStep(int order, const char* name, StepFunction run) {
    Steps().push_back({order, name, run});
    return order;
}

}  // namespace demo

int main(int argc, char** argv) {
    demo::Context context;
    context.dllPath = hostsim::Library::BesideProgram("vornex.dll");
    bool outputNamed = false;
    for (int i = 1; i < argc; i += 2) {
        if (argv[i][0] == '/') {
            if (!demo::ReadSwitches(argv[i], context.switches)) {
                std::fprintf(stderr, "demo_host.exe: unknown switch %s\n", argv[i]);
                return 2;
            }
            --i;  // a switch is one argument
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "usage: demo_host.exe [--dll PATH] [--out FOLDER]\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--dll") == 0) {
            context.dllPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            outputNamed = true;
            context.outputFolder = argv[i + 1];
            if (!context.outputFolder.empty() && context.outputFolder.back() != '\\' &&
                context.outputFolder.back() != '/')
                context.outputFolder += '\\';
        } else {
            std::fprintf(stderr, "usage: demo_host.exe [--dll PATH] [--out FOLDER]\n");
            return 2;
        }
    }

    if (context.switches.given) {
        // The program's own name, DemoGame.exe -> DemoGame.txt.
        std::string log = hostsim::Library::BesideProgram("");
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string program(path, length < MAX_PATH ? length : 0);
        program = program.substr(program.find_last_of("\\/") + 1);
        program = program.substr(0, program.find_last_of('.'));
        demo::gLog = std::fopen((log + program + ".txt").c_str(), "w");
        if (!outputNamed) context.outputFolder = log;
    }

    auto steps = demo::Steps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const demo::Step& a, const demo::Step& b) { return a.order < b.order; });

    int failed = 0;
    for (const demo::Step& step : steps) {
        if (failed != 0 && step.order < demo::kCleanUpFrom) {
            demo::Print("[skip] %s\n", step.name);
            continue;
        }
        std::string detail;
        bool ok = false;
        try {
            ok = step.run(context, detail);
        } catch (const std::exception& e) {
            detail = e.what();
        }
        demo::Print("[%s] %s%s%s\n", ok ? " ok " : "FAIL", step.name, detail.empty() ? "" : ": ", detail.c_str());
        if (!ok) ++failed;
    }
    demo::Print("%d steps, %d failed\n", static_cast<int>(steps.size()), failed);
    if (demo::gLog != nullptr) std::fclose(demo::gLog);
    return failed == 0 ? 0 : 1;
}
