// The About window: the publisher's text file under a banner with the game's
// name. At most one is open; it does not block the main window.
#pragma once

#include <windows.h>

#include "../logic/frmAboutLogic.h"
#include "winCommon.h"

namespace launcher::ui {

class frmAbout final : public AboutWindow {
 public:
  // Opens the About window afresh (running its load sequence, so the text
  // file is read again), or brings the open one to the front unchanged.
  static void Show(HINSTANCE instance, const varMod::RunValues& run, Platform& platform);
  // Closes and discards the About window when one is open.
  static void Discard();
  // The open About window, or null.
  static HWND Current();

  // AboutWindow
  void SetCaption(AboutControl c, const std::string& text) override;
  void SetBackColour(AboutControl c, std::uint32_t colorref) override;
  void SetText(AboutControl c, const std::string& text) override;
  void Move(AboutControl c, int left, int top, int width, int height) override;

 private:
  explicit frmAbout(Platform& platform) : logic_(*this, platform) {}
  ~frmAbout();
  bool Create(HINSTANCE instance);
  template <typename T>
  friend LRESULT CALLBACK DialogThunk(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND Control(AboutControl c) const;

  HWND hwnd_ = nullptr;
  HWND picTop_ = nullptr;
  HWND lblAbout_ = nullptr;
  HWND txtMain_ = nullptr;
  HWND cmdClose_ = nullptr;
  Twips twips_;
  HFONT headingFont_ = nullptr;
  HFONT textFont_ = nullptr;
  HFONT defaultFont_ = nullptr;
  HBRUSH textBack_ = nullptr;
  bool ownedByWindow_ = false;  // set once the window is made: it deletes this
  frmAboutLogic logic_;
};

}  // namespace launcher::ui
