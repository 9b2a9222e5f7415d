// A function of a system DLL found at run time, for the calls that only newer
// Windows versions have: null where this Windows lacks it.
#pragma once

#include <windows.h>

namespace dashboard::platform::detail {

template <class Function>
Function system_function(const wchar_t* dll, const char* name) {
  HMODULE module = ::GetModuleHandleW(dll);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace dashboard::platform::detail
