// Every program carries its resources: the application manifest (DPI
// awareness, common controls, long paths), our icon, and version information
// with the project's version and the Korean product name. The window and the
// background program are GUI programs, which Windows starts without a console
// window; the others are console programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/wide.hpp"

namespace dashboard::app {
namespace {

// Checks the built executables in DASHBOARD_BIN_DIR as data, without starting them. One test maps
// each program through this RAII holder to search its manifest and icon, and asks the version API
// for its strings by path. The other reads the raw bytes of each file and compares its PE
// subsystem with a table. The helpers report failure as an empty string or -1, which matches no
// expected value, so a missing resource or malformed file fails the check for the program named by
// SCOPED_TRACE.
struct Module {
  explicit Module(const std::wstring& path) : handle(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~Module() {
    if (handle != nullptr) ::FreeLibrary(handle);
  }
  // A copy would hold the same handle, and both destructors would free it.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  std::string resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = ::FindResourceW(handle, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(handle, found);
    // The locked bytes belong to the module, so they are copied out; the explicit size keeps any
    // NUL bytes inside the resource.
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(handle, found));
  }
  HMODULE handle;
};

std::string version_text(const std::wstring& path, const wchar_t* name) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  wchar_t* value = nullptr;
  UINT length = 0;
  // Only strings stored under the 041204B0 block are found; a version resource with another
  // translation block gives an empty result.
  std::wstring query = std::wstring(L"\\StringFileInfo\\041204B0\\") + name;
  // The length counts the closing NUL: "papyrn.exe" gives 11, and 10 characters are kept. Refusing
  // 0 keeps length - 1 from wrapping around.
  if (!::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) return {};
  return testing::narrow(std::wstring(value, length - 1));
}

TEST(ProgramResources, ManifestIconAndVersionInEveryProgram) {
  for (const char* program : {"papyrn-dashboard", "papyrn-dashboard-server", "papyrn-dashboard-sample", "papyrn-extract",
                              "papyrn", "papyrn-background"}) {
    SCOPED_TRACE(program);
    const std::wstring path = testing::wide(std::string(DASHBOARD_BIN_DIR) + "/" + program + ".exe");
    Module module(path);
    // A failed load ends the whole test here, so the programs after it in the list go unchecked.
    ASSERT_NE(module.handle, nullptr);
    const std::string manifest = module.resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10 and 11";
    EXPECT_FALSE(module.resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1)).empty()) << "no icon";
    EXPECT_EQ(version_text(path, L"ProductName"), "공문 처리 대시보드");
    EXPECT_EQ(version_text(path, L"ProductVersion"), DASHBOARD_VERSION);
    EXPECT_EQ(version_text(path, L"OriginalFilename"), std::string(program) + ".exe");
  }
}

// The Subsystem field of the PE optional header: at offset 68 of it, behind
// the 4-byte signature and the 20-byte file header at e_lfanew.
int subsystem_of(const std::string& path) {
  std::ifstream file(std::filesystem::path(testing::wide(path)), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return -1;
  // Reads little-endian; going through unsigned char keeps a byte of 0x80 or more from being
  // sign-extended over the higher bytes.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  const std::size_t pe = u32(0x3C);
  // The size is tested first, so the reads below stay inside the file: with pe = 128, the field is
  // at 220 and 222 bytes are needed. The signature's length is given because a plain literal would
  // stop at its first NUL.
  if (bytes.size() < pe + 24 + 70 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return -1;
  const std::size_t field = pe + 24 + 68;
  return static_cast<unsigned char>(bytes[field]) | static_cast<unsigned char>(bytes[field + 1]) << 8;
}

TEST(ProgramResources, OnlyTheWindowAndTheBackgroundProgramHaveNoConsole) {
  struct {
    const char* program;
    int subsystem;
  } cases[] = {
      {"papyrn-dashboard", IMAGE_SUBSYSTEM_WINDOWS_GUI},       {"papyrn-background", IMAGE_SUBSYSTEM_WINDOWS_GUI},
      {"papyrn", IMAGE_SUBSYSTEM_WINDOWS_CUI},                 {"papyrn-dashboard-server", IMAGE_SUBSYSTEM_WINDOWS_CUI},
      {"papyrn-dashboard-sample", IMAGE_SUBSYSTEM_WINDOWS_CUI}, {"papyrn-extract", IMAGE_SUBSYSTEM_WINDOWS_CUI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // A mismatch doesn't stop the loop, so one run reports every program with the wrong subsystem.
    EXPECT_EQ(subsystem_of(std::string(DASHBOARD_BIN_DIR) + "/" + c.program + ".exe"), c.subsystem);
  }
}

}  // namespace
}  // namespace dashboard::app
