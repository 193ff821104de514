// glimmertap.exe as a file: a GUI program (no console window when started from Explorer),
// aware of each monitor's scale, with its icon and version information inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Inspects the built executable without running it: its headers for the kind of program, its
// resources for manifest, icon and version. Each test gets a fresh fixture, which maps the file on
// construction and releases it on destruction. The resource helper returns raw bytes, or an empty
// string when nothing is found, so a missing resource shows up as a failed content check. Version
// information is read by path instead of through the mapped handle.
class ProgramFile : public testing::Test {
  protected:
    // These flags map the file without running its code or loading the libraries it imports. They
    // also mark the handle in its low bits, which must be cleared before it is used as an address.
    HMODULE file = LoadLibraryExW(L"" GLIMMERTAP_PROGRAM_W, nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~ProgramFile() override {
        if (file != nullptr) {
            FreeLibrary(file);
        }
    }

    std::string resource(const wchar_t* type, const wchar_t* name) {
        const HRSRC found = FindResourceW(file, name, type);
        if (found == nullptr) {
            return {};
        }
        const HGLOBAL loaded = LoadResource(file, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        // Resource data has no terminator, so the size is passed explicitly. The copy stays valid
        // after the file is released.
        return std::string(data, SizeofResource(file, found));
    }
};

TEST_F(ProgramFile, IsAGuiProgramWithoutAConsoleOfItsOwn) {
    ASSERT_NE(file, nullptr) << GetLastError();
    // The image headers of a file loaded as data start at the handle, less its low bits.
    const auto* base = reinterpret_cast<const unsigned char*>(
        reinterpret_cast<std::uintptr_t>(file) & ~static_cast<std::uintptr_t>(3));
    // A handle of 0x10002, say, has become 0x10000, where the DOS header lies; its e_lfanew is the
    // offset from there to the NT headers.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST_F(ProgramFile, ManifestMakesItAwareOfEachMonitorsScale) {
    const std::string manifest =
        resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));  // RT_MANIFEST, for the process
    EXPECT_NE(manifest.find("<dpiAwareness"), std::string::npos) << manifest;
    // The angle brackets require the value to be the element's whole text, not one entry of a
    // list.
    EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
}

TEST_F(ProgramFile, CarriesItsIconAndVersion) {
    EXPECT_FALSE(resource(MAKEINTRESOURCEW(14), L"IDI_ICON1").empty()) << "no icon group";
    const HICON icon =
        static_cast<HICON>(LoadImageW(file, L"IDI_ICON1", IMAGE_ICON, 256, 256, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr) << "no 256-pixel icon";
    // An icon loaded without LR_SHARED belongs to the caller and has to be destroyed.
    if (icon != nullptr) {
        DestroyIcon(icon);
    }
    const wchar_t* path = L"" GLIMMERTAP_PROGRAM_W;
    std::vector<char> info(GetFileVersionInfoSizeW(path, nullptr));
    // The size is 0 when the file carries no version information.
    ASSERT_FALSE(info.empty());
    ASSERT_NE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()), 0);
    wchar_t* value = nullptr;
    UINT length = 0;
    // The value returned points into info, so it needs no freeing but must not outlive that
    // buffer.
    ASSERT_NE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                             reinterpret_cast<void**>(&value), &length),
              0);
    EXPECT_EQ(std::wstring(value), L"" GLIMMERTAP_VERSION_W);
    ASSERT_NE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                             reinterpret_cast<void**>(&value), &length),
              0);
    EXPECT_EQ(std::wstring(value), L"Glimmertap");
}

}  // namespace
