#include "frmAboutLogic.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "frmMainLogic.h"
#include "hostpath.h"

namespace launcher {

AboutText ReadAboutText(const std::string& path) {
  AboutText result;
  std::FILE* f = OpenFile(path, L"rb");
  if (!f) return result;
  std::string line;
  bool pendingLine = false;  // a line has begun and not yet ended
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\r') {
      // CR LF and a lone CR both end the line; the LF of a pair goes with it.
      int next = std::fgetc(f);
      if (next != '\n' && next != EOF) std::ungetc(next, f);
      result.text += line + "\r\n";
      line.clear();
      pendingLine = false;
    } else {
      line += static_cast<char>(c);
      pendingLine = true;
    }
  }
  // A folder opens on some systems and fails only when read.
  bool failed = std::ferror(f) != 0;
  if (pendingLine) result.text += line + "\r\n";
  failed = std::fclose(f) != 0 || failed;
  result.ok = !failed;
  return result;
}

AboutLayout LayoutAbout(int clientWidth, int clientHeight) {
  constexpr int picTopHeight = 390, cmdCloseHeight = 345, txtMainTop = 420, cmdCloseLeft = 15;
  // The text area takes what the banner, the button and their margins leave,
  // never less than nothing and never more than a 16-bit height.
  int h = std::clamp(clientHeight - (cmdCloseHeight + picTopHeight + 100), 0, 32767);
  AboutLayout layout;
  layout.txtMain = {0, txtMainTop, std::max(clientWidth, 0), h};
  layout.cmdClose = {cmdCloseLeft, h + txtMainTop + 50, std::max(clientWidth - 25, 0), cmdCloseHeight};
  return layout;
}

void frmAboutLogic::Form_Load(const varMod::RunValues& run) {
  if (auto colour = BannerColorRef(run.bannerColour, platform_))
    window_.SetBackColour(AboutControl::picTop, *colour);
  const std::string title = "About: " + run.programName;
  window_.SetCaption(AboutControl::lblAbout, title);
  window_.SetCaption(AboutControl::frmAbout, title);

  window_.SetText(AboutControl::txtMain, "");
  AboutText about = ReadAboutText(varMod::InLauncherFolder(run, run.about));
  window_.SetText(AboutControl::txtMain, about.text);
  if (!about.ok) platform_.MsgBox("Error Opening About Text!", "Ziv Launcher", IconExclamation);
}

void frmAboutLogic::Form_Resize(int clientWidth, int clientHeight) {
  AboutLayout layout = LayoutAbout(clientWidth, clientHeight);
  for (auto [control, r] : {std::pair{AboutControl::txtMain, layout.txtMain},
                            std::pair{AboutControl::cmdClose, layout.cmdClose}})
    window_.Move(control, r.left, r.top, r.width, r.height);
}

}  // namespace launcher
