// demo_host.exe [--dll PATH] [--out FOLDER]
// Runs every registered demo step (demo.h) and prints one line per step.
// Exit code 0 only when every step worked.
#include <algorithm>
#include <cstdio>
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

}  // namespace

int RegisterStep(int order, const char* name, StepFunction run) {
    Steps().push_back({order, name, run});
    return order;
}

}  // namespace demo

int main(int argc, char** argv) {
    demo::Context context;
    context.dllPath = hostsim::Library::BesideProgram("vornex.dll");
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) {
            std::fprintf(stderr, "usage: demo_host.exe [--dll PATH] [--out FOLDER]\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--dll") == 0) {
            context.dllPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            context.outputFolder = argv[i + 1];
            if (!context.outputFolder.empty() && context.outputFolder.back() != '\\' &&
                context.outputFolder.back() != '/')
                context.outputFolder += '\\';
        } else {
            std::fprintf(stderr, "usage: demo_host.exe [--dll PATH] [--out FOLDER]\n");
            return 2;
        }
    }

    auto steps = demo::Steps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const demo::Step& a, const demo::Step& b) { return a.order < b.order; });

    int failed = 0;
    for (const demo::Step& step : steps) {
        if (failed != 0 && step.order < demo::kCleanUpFrom) {
            std::printf("[skip] %s\n", step.name);
            continue;
        }
        std::string detail;
        bool ok = false;
        try {
            ok = step.run(context, detail);
        } catch (const std::exception& e) {
            detail = e.what();
        }
        std::printf("[%s] %s%s%s\n", ok ? " ok " : "FAIL", step.name, detail.empty() ? "" : ": ", detail.c_str());
        std::fflush(stdout);
        if (!ok) ++failed;
    }
    std::printf("%d steps, %d failed\n", static_cast<int>(steps.size()), failed);
    return failed == 0 ? 0 : 1;
}
