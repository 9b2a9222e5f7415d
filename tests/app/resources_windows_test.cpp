// Every program carries its resources: the application manifest (DPI
// awareness, common controls, long paths), our icon, and version information
// with the project's version and the Korean product name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wide.hpp"

namespace dashboard::app {
namespace {

// Loads each built program as plain data, so none of its code runs, and compares its embedded
// resources with what the build should have put in. The manifest and icon are read through a
// handle that the module object owns and frees, while the version text is read separately, from
// the file's path. Both readers return an empty string when the entry is absent, so a lack shows
// up as a failed expectation.
struct Module {
  explicit Module(const std::wstring& path) : handle(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~Module() {
    if (handle != nullptr) ::FreeLibrary(handle);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  std::string resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = ::FindResourceW(handle, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(handle, found);
    // The length comes from the resource itself because the data is binary and need not end in a
    // null; the copy stays valid after the module is freed.
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(handle, found));
  }
  HMODULE handle;
};

// Fetches the whole version block, then looks up one named string in it.
std::string version_text(const std::wstring& path, const wchar_t* name) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  wchar_t* value = nullptr;
  UINT length = 0;
  // The eight hex digits select the string table by language and code page; a table stored under
  // another pair is not found.
  std::wstring query = std::wstring(L"\\StringFileInfo\\041204B0\\") + name;
  if (!::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) return {};
  // The length counts the closing null, so "papyrn-extract.exe" gives 19 and 18 characters are
  // kept; the zero check above keeps the subtraction from wrapping.
  return testing::narrow(std::wstring(value, length - 1));
}

TEST(ProgramResources, ManifestIconAndVersionInEveryProgram) {
  for (const char* program : {"papyrn-dashboard", "papyrn-dashboard-server", "papyrn-dashboard-sample", "papyrn-extract"}) {
    SCOPED_TRACE(program);
    const std::wstring path = testing::wide(std::string(DASHBOARD_BIN_DIR) + "/" + program + ".exe");
    Module module(path);
    // Must stop here: with a null handle FindResourceW would search the test's own executable.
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

}  // namespace
}  // namespace dashboard::app
