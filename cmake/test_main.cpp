// The main of every test program: GoogleTest's own, and on Windows a fixed
// way out once the cases have run.
//
// By then each case has detached the library and released its DirectX and
// window objects, and the results are written. What ExitProcess would do on
// top of that is the platform's own tear-down: every DLL's process detach
// (DirectDraw's, the graphics driver's) and, under Wine, the exit handlers
// of the libraries behind them, while the renderer's threads still run. On a
// busy machine that tear-down took long enough for the Wine server to kill
// the process ("Killed") after every case had passed. TerminateProcess on the
// process itself ends it at once with the result as its exit code, and none
// of that runs. Natively the program returns as usual, so that the
// sanitizers' exit checks still run.
//
// Under Wine a process must not end while one of its threads is still
// starting: the server's signal that stops it reaches a thread that has no
// thread block yet, and Wine's handler crashes the whole process
// ("Segmentation fault"). GoogleTest starts such a thread on Windows, to watch
// the main thread's end for its thread-local values, and a program whose
// cases take a few milliseconds ended before it had started on a loaded
// machine. So the program first waits until every thread of the process has
// started: a thread has when the program's TLS callback sees it attach.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

namespace {

LONG startedThreads = 0;  // attached and not yet detached, the main one aside
HANDLE threadStarted = nullptr;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) {
        InterlockedIncrement(&startedThreads);
        if (threadStarted) SetEvent(threadStarted);
    } else if (reason == DLL_THREAD_DETACH) {
        InterlockedDecrement(&startedThreads);
    }
}

// Threads of this process other than the calling one, as the system lists
// them; -1 when it cannot.
int OtherThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ++count;
    CloseHandle(snapshot);
    return count;
}

// Returns once every other thread has started (or after a minute, should one
// never call its TLS callbacks). A thread that ends meanwhile leaves the
// list; the list is read again at each start and every 10 ms.
void AwaitStartingThreads() {
    const DWORD begin = GetTickCount();
    for (;;) {
        int others = OtherThreads();
        if (others < 0 || InterlockedCompareExchange(&startedThreads, 0, 0) >= others) return;
        if (GetTickCount() - begin > 60000) return;
        WaitForSingleObject(threadStarted, 10);
    }
}

}  // namespace

// The executable's TLS callbacks run in every new thread once the system has
// set it up, before its start routine.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK gsThreadEventCallback =
    OnThreadEvent;
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    threadStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
#ifdef _WIN32
    std::fflush(nullptr);
    AwaitStartingThreads();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
