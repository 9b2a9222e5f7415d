// Wine's ntdll exports wine_get_version; Windows' does not.
#include <windows.h>

#include "support/wine.hpp"

namespace dashboard::testing {

bool running_under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dashboard::testing
