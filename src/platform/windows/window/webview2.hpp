// The few COM interfaces of the WebView2 runtime (1.0 release ABI) that the
// window uses, declared here because MinGW has no WebView2.h: each interface
// lists its methods in vtable order up to the last one called; a method that
// is never called keeps its slot with a placeholder signature. No virtual
// destructors: with g++ such a class has exactly the COM vtable layout.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <eventtoken.h>
#include <unknwn.h>

namespace dashboard::platform::webview2 {

// Fixes the binary contract between the window code and the WebView2 runtime. The runtime creates
// the environment, controller, web view and event arguments and the window calls them; the
// handlers and the options go the other way, written by the window and called by the runtime.
// Start-up is a chain: the environment handler's Invoke brings an environment, that is asked for a
// controller, the controller handler's Invoke brings it, and the controller hands out the web view
// to navigate. Calls go by vtable slot, not by name, so a line added, dropped or moved makes later
// calls land in the wrong method.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2NewWindowRequestedEventArgs;

// {B96D755E-0319-4E92-A296-23436F46A1FC}
inline constexpr GUID IID_ICoreWebView2Environment = {
    0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
// {2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions = {
    0x2FDE08A8, 0x1E9A, 0x4766, {0x8C, 0x05, 0x95, 0xA9, 0xCE, 0xB9, 0xD1, 0xC5}};
// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};

// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}
inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventHandler = {
    0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};

// The window implements this and keeps its own reference, so the object outlives the create call
// that it is passed to.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // The environment may be null when error is a failure, so both are tested before use. The
  // pointer is lent for the call: the window keeps the environment through the reference that its
  // QueryInterface adds.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // The controller is lent as well, and the window calls AddRef before storing it. Bounds,
  // visibility, the new-window handler and the first navigation all wait for this call, because
  // none of them is possible without a controller.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  // The window's handler ignores sender and works from args alone.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  // The callee allocates the string and the caller frees it with CoTaskMemFree; the handler copies
  // it into a std::wstring first.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) = 0;  // 5
  // Slot 6, reached by way of the two unused NewWindow methods above. The handler sets TRUE before
  // it reads the address, so the runtime opens no popup even when get_Uri fails.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Here the runtime is the caller, so each signature has to be the real one, even for methods that
// the window never calls itself.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // String getters hand out memory that the runtime frees, hence CoTaskMemAlloc on our side. A
  // null string with S_OK means that nothing is set.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

struct ICoreWebView2Environment : IUnknown {
  // The returned HRESULT only tells whether the request was accepted. The controller, or a later
  // failure, comes through the handler, so the window checks both places.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
};

struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;  // 3
  // Called once the bounds are set, so the web view first appears at its proper size.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;  // 5
  // In the parent's client coordinates. It is set when the controller arrives and again on each
  // WM_SIZE; sizes that change before then are skipped and caught up by that first call.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(void* handler, void* token) = 0;  // 9
  // INT64 stands for EventRegistrationToken, a struct of the same eight bytes. The void*
  // parameters of the add_ methods likewise only hold the place of typed pointers.
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(void* handler, void* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(void* handler, void* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(void* handler, void* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(void* handler, void* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  // On WM_CLOSE this comes before DestroyWindow, while the parent window still exists.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Slot 25: three from IUnknown and the 22 methods above. The caller owns the returned reference
  // and releases it; the window does so after Navigate.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;  // 25
};

struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(void** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Called after the new-window handler is registered, so the page has no moment in which its
  // links could open a popup.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(void* handler, void* token) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(void* handler, void* token) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(void* handler, void* token) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(void* handler, void* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(void* handler, void* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(void* handler, void* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(void* handler, void* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(void* handler, void* token) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(void* handler, void* token) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(void* handler, void* token) = 0;  // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(INT64 token) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR js, void* handler) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR js, void* handler) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream, void* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;  // 31
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;  // 33
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(void* handler, void* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(INT64 token) = 0;  // 35
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR params, void* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;  // 37
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) = 0;  // 39
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;  // 41
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, void** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;  // 43
  // The 41 methods above and IUnknown's three put this at slot 44, as slots count from 0. The
  // parameters have their real types because this method is called. The window drops the token, so
  // the handler stays registered for the life of the web view.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 44
};

// The runtime's export that the loader DLL would call: the result arrives
// later through handler->Invoke, on the calling thread's message loop.
using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(bool check_running_instance, int runtime_type,
                                                     PCWSTR user_data_folder, IUnknown* options,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace dashboard::platform::webview2
