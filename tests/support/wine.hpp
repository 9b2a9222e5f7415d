// Whether the Windows tests run under Wine: some of them need what Wine does
// not have (the WebView2 runtime, a working PowerShell) and say so when they skip.
#pragma once

namespace dashboard::testing {

bool running_under_wine();

}  // namespace dashboard::testing
