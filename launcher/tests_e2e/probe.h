// What the end-to-end tests measure inside the launcher's own process: the
// probe DLL (probe.cpp) is hooked into the launcher's user-interface thread
// and, asked by a posted message, measures every control of the launcher's
// windows with the control's own font and writes the figures to a shared
// memory block. Fonts and device contexts belong to their process, so the
// test program could not measure with them itself.
#pragma once

#include <windows.h>

namespace e2e::probe {

// The message the test posts to the launcher's main window.
constexpr const char* kMessage = "LauncherE2EProbe";
// Shared memory and the event that says the figures are written, each
// followed by the launcher's process ID.
constexpr const char* kMemory = "LauncherE2EProbeMemory-";
constexpr const char* kDone = "LauncherE2EProbeDone-";
// The hook procedure, exported by this undecorated name.
constexpr const char* kHook = "ProbeHook";

struct Control {
  HWND hwnd;
  HWND root;           // its top-level window
  int id;              // control ID
  char cls[32];        // window class
  LONG style;
  char text[128];      // caption (cut)
  RECT place;          // in its top-level window's client area
  SIZE client;         // client area
  // The caption measured with the control's font on one line, as DrawText
  // lays it out (no prefix characters for a static control with
  // SS_NOPREFIX), and the font's line height (tmHeight).
  SIZE text_size;
  int line_height;
  int digit_width;  // of "0"
  // A button's own answer to BCM_GETIDEALSIZE (0 by 0 when it gives none).
  SIZE ideal;
  // An edit control: its formatting rectangle (EM_GETRECT), and the width
  // of its widest line measured with its font.
  RECT format;
  int widest_line;
  // The font's face and height in pixels (lfHeight).
  char face[32];
  LONG font_height;
};

struct Figures {
  LONG count;
  Control controls[64];
};

}  // namespace e2e::probe
