// The main of every test program: GoogleTest's own, and on Windows a fixed
// way out once the cases have run.
//
// By then each case has detached the library and released its DirectX and
// window objects, and the results are written. What ExitProcess would do on
// top of that is the platform's own tear-down: every DLL's process detach
// (DirectDraw's, the graphics driver's) and, under Wine, the exit handlers
// of the libraries behind them, while the renderer's threads still run. On a
// busy machine that tear-down took long enough for the Wine server to kill
// the process ("Killed"), or crashed ("Segmentation fault"), after every case
// had passed. TerminateProcess on the process itself ends it at once with the
// result as its exit code, and none of that runs. Natively the program
// returns as usual, so that the sanitizers' exit checks still run.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
#ifdef _WIN32
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
