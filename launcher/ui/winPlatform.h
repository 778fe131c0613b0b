// The launcher's operating-system services on Windows.
#pragma once

#include <windows.h>

#include <functional>

#include "../logic/controls.h"

namespace launcher::ui {

class WinPlatform final : public Platform {
 public:
  // owner: the window message boxes belong to (may change while running);
  // end: closes every window of the launcher and leaves the event loop.
  WinPlatform(std::function<HWND()> owner, std::function<void()> end)
      : owner_(std::move(owner)), end_(std::move(end)) {}

  void MsgBox(const std::string& text, const std::string& caption, MsgBoxIcon icon) override;
  bool SetCurrentDir(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  void ShellRun(const std::string& file, const std::string& parameters) override;
  std::uint32_t SysColour(int index) override;
  void EndProgram() override;

 private:
  std::function<HWND()> owner_;
  std::function<void()> end_;
};

}  // namespace launcher::ui
