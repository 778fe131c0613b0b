// Control identifiers of frmMain and frmAbout.
//
// The windows create their controls with these IDs, and the end-to-end tests
// find the controls of a running launcher by them, so they are part of the
// program's outside: keep them stable. IDs start above IDOK/IDCANCEL (1, 2),
// which the dialog manager sends for Enter and Esc.
#pragma once

namespace launcher::ids {

// frmMain
constexpr int picTop = 1001;
constexpr int lblProgName = 1002;
constexpr int lblDetails = 1003;
constexpr int imgCorner = 1004;
constexpr int fCentre = 1005;
constexpr int Option1 = 1006;
constexpr int Option2 = 1007;
constexpr int Option3 = 1008;
constexpr int Label1 = 1009;
constexpr int cboRes = 1010;
constexpr int Label2 = 1011;
constexpr int cboBPP = 1012;
constexpr int chkAddit = 1013;
constexpr int chkRem = 1014;
constexpr int Command1 = 1015;
constexpr int Command2 = 1016;
constexpr int Command4 = 1017;
constexpr int Command3 = 1018;

// frmAbout (its own window, so its IDs may repeat frmMain's)
constexpr int aboutPicTop = 1101;
constexpr int lblAbout = 1102;
constexpr int txtMain = 1103;
constexpr int cmdClose = 1104;

// Window class names, by which a test finds the two windows.
constexpr const char* kMainClass = "frmMain";
constexpr const char* kAboutClass = "frmAbout";

}  // namespace launcher::ids
