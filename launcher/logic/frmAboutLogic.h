// frmAbout's behaviour: the load sequence and the layout.
//
// frmAbout forwards its events here:
//   each time the window is opened afresh  Form_Load(run values of frmMain)
//   every size change, the first showing too  Form_Resize(client size in twips)
#pragma once

#include <optional>
#include <string>

#include "controls.h"
#include "varMod.h"

namespace launcher {

// The About text file as txtMain shows it: each line followed by CR LF, a
// line ending at CR LF or a lone CR (a lone LF stays in its line). ok is false
// when the file could not be opened or read; text then holds what was read.
struct AboutText {
  bool ok = false;
  std::string text;
};
AboutText ReadAboutText(const std::string& path);

// Places of the two controls that follow the window's size, in twips.
struct Rect {
  int left, top, width, height;
};
struct AboutLayout {
  Rect txtMain;
  Rect cmdClose;
};
AboutLayout LayoutAbout(int clientWidth, int clientHeight);

class frmAboutLogic {
 public:
  frmAboutLogic(AboutWindow& window, Platform& platform) : window_(window), platform_(platform) {}

  void Form_Load(const varMod::RunValues& run);
  void Form_Resize(int clientWidth, int clientHeight);

 private:
  AboutWindow& window_;
  Platform& platform_;
};

}  // namespace launcher
