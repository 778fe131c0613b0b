// The launcher's main window: the banner, the choices, four buttons.
#pragma once

#include <windows.h>

#include <array>

#include "../logic/frmMainLogic.h"
#include "winCommon.h"
#include "winPlatform.h"

namespace launcher::ui {

class frmMain final : public MainWindow {
 public:
  explicit frmMain(HINSTANCE instance);
  frmMain(const frmMain&) = delete;
  frmMain& operator=(const frmMain&) = delete;
  ~frmMain();

  // Creates the window and its controls, runs the load sequence and shows
  // the window. False when the window cannot be created.
  bool Open(int showCommand);
  HWND Hwnd() const { return hwnd_; }

  // MainWindow
  void SetCaption(MainControl c, const std::string& text) override;
  void SetBackColour(MainControl c, std::uint32_t colorref) override;
  bool LoadPicture(MainControl c, const std::string& path) override;
  bool Enabled(MainControl c) const override;
  void SetEnabled(MainControl c, bool enabled) override;
  int Value(MainControl c) const override;
  void SetValue(MainControl c, int value) override;
  void AddItem(MainControl c, const std::string& text) override;
  int ListCount(MainControl c) const override;
  int ListIndex(MainControl c) const override;
  void SetListIndex(MainControl c, int index) override;
  std::string ListText(MainControl c) const override;

 private:
  template <typename T>
  friend LRESULT CALLBACK DialogThunk(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void FitCaptions();
  void OnCommand(int id, int code);
  void UpdateRadioTabStop();
  void End();
  HWND Control(MainControl c) const { return controls_[static_cast<size_t>(c)]; }

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  Twips twips_;
  SIZE client_{};  // the client area as laid out
  HFONT defaultFont_ = nullptr;
  HFONT headingFont_ = nullptr;
  std::array<HWND, static_cast<size_t>(MainControl::Command3) + 1> controls_{};
  WinPlatform platform_;
  frmMainLogic logic_;
};

}  // namespace launcher::ui
