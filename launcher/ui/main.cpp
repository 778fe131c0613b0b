// launcher.exe: the dialog a player starts first.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "controlIds.h"
#include "frmAbout.h"
#include "frmMain.h"

namespace {

// Keyboard handling of the dialog manager for whichever of the launcher's
// windows the message is for.
bool IsLauncherDialogMessage(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (!root) return false;
  char cls[16] = {};
  GetClassNameA(root, cls, sizeof cls);
  if (lstrcmpA(cls, launcher::ids::kMainClass) != 0 && lstrcmpA(cls, launcher::ids::kAboutClass) != 0)
    return false;
  return IsDialogMessageA(root, &msg) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  // The picture loader is a COM service.
  const HRESULT com = CoInitialize(nullptr);

  int code = 1;
  {
    launcher::ui::frmMain main(instance);
    if (main.Open(showCommand)) {
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsLauncherDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      code = 0;
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
