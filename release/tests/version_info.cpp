// version_info.exe <file>: what Windows reads from a binary's version
// resource (GetFileVersionInfo, VerQueryValue), one "key=value" a line:
// the fixed file version and type, then the strings of its first language.
// Exit code 1 when the file has no readable version resource.
#include <windows.h>

#include <cstdio>
#include <vector>

// VerQueryValue hands back pointers into the one buffer that holds the resource, so the buffer has
// to outlive every use of them. A failure at any step before the strings ends with 1, a wrong
// argument count with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_info.exe <file>\n");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        std::printf("no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(argv[1], 0, size, data.data())) {
        std::printf("GetFileVersionInfo failed (error %lu)\n", GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The length is tested before the signature, so the signature is read only from a complete
    // structure.
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed ||
        fixed->dwSignature != 0xFEEF04BD) {
        std::printf("no fixed file information\n");
        return 1;
    }
    // Each DWORD packs two parts, high word first: MS 0x00010002 with LS 0x00030004 prints
    // 1.2.3.4.
    std::printf("FileVersionNumber=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    std::printf("FileType=%s\n", fixed->dwFileType == VFT_DLL   ? "DLL"
                                 : fixed->dwFileType == VFT_APP ? "application"
                                                                : "other");
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    // The value is an array of language and code page pairs; the length check guarantees the
    // first, the only one used.
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation) {
        std::printf("no translation table\n");
        return 1;
    }
    for (const char* key : {"ProductName", "ProductVersion", "CompanyName", "LegalCopyright", "FileDescription",
                            "FileVersion", "OriginalFilename", "InternalName"}) {
        char path[128];
        // The string table's name is both numbers as four hex digits each: 0x0409 and 0x04B0 give
        // \StringFileInfo\040904B0\ProductName.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", translation->language,
                      translation->codePage, key);
        char* value = nullptr;
        // A key the resource lacks prints no line and leaves the exit code at 0.
        if (VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length) && length > 0)
            std::printf("%s=%s\n", key, value);
    }
    return 0;
}
