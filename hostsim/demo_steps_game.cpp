// Demo step of the sample game: what the launcher passed, and the size the
// game renders at. Started without switches, the demo renders at 256x256.
#include <cstdio>

#include "demo.h"

namespace {

const char* WindowMode(int type) {
    switch (type) {
        case 0: return "full screen";
        case 1: return "scalable window";
        case 2: return "static window";
        default: return "unknown window mode";
    }
}

bool SwitchesRead(demo::Context& c, std::string& detail) {
    const demo::Switches& s = c.switches;
    if (!s.given) {
        detail = "started without the launcher's switches: " + std::to_string(s.width) + "x" +
                 std::to_string(s.height) + ", the display's colour depth";
        return true;
    }
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s: %s (%d), %lux%lu, %d bits per pixel asked, additional option %s; rendering at %lux%lu",
                  s.text.c_str(), WindowMode(s.type), s.type, static_cast<unsigned long>(s.width),
                  static_cast<unsigned long>(s.height), s.bpp, s.addit != 0 ? "on" : "off",
                  static_cast<unsigned long>(s.width), static_cast<unsigned long>(s.height));
    detail = text;
    return s.type >= 0 && s.type <= 2;
}

}  // namespace

DEMO_STEP(105, "switches read", SwitchesRead);
