/* version_check.exe, built with README.txt's LoadedFileVersion snippet and
 * run beside the archive's DLLs: the version that snippet reads from each
 * loaded DLL's version resource must be its header's version macros. Prints
 * one line a DLL; the exit code is the number of failed checks. */
#include <windows.h>
#include <stdio.h>

#include "pellam.h"
#include "vornex.h"

int LoadedFileVersion(const char* dll, unsigned* major, unsigned* minor, unsigned* patch);

static int Check(const char* dll, unsigned major, unsigned minor, unsigned patch) {
    unsigned readMajor = 0, readMinor = 0, readPatch = 0;
    if (LoadLibraryA(dll) == NULL) {
        printf("FAIL %s does not load (error %lu)\n", dll, GetLastError());
        return 1;
    }
    if (!LoadedFileVersion(dll, &readMajor, &readMinor, &readPatch)) {
        printf("FAIL %s: LoadedFileVersion reads no version\n", dll);
        return 1;
    }
    if (readMajor != major || readMinor != minor || readPatch != patch) {
        printf("FAIL %s is %u.%u.%u, its header says %u.%u.%u\n", dll, readMajor, readMinor, readPatch, major, minor,
               patch);
        return 1;
    }
    printf("ok %s %u.%u.%u, as its header's macros\n", dll, readMajor, readMinor, readPatch);
    return 0;
}

int main(void) {
    return Check("vornex.dll", VORNEX_VERSION_MAJOR, VORNEX_VERSION_MINOR, VORNEX_VERSION_PATCH) +
           Check("pellam.dll", PELLAM_VERSION_MAJOR, PELLAM_VERSION_MINOR, PELLAM_VERSION_PATCH);
}
