// The hand-written WebView2 declarations put every method the window calls in
// the vtable slot that the runtime's ABI gives it: a slot off by one calls
// another method of the runtime's objects. With g++ a pointer to a virtual
// member holds 1 + the method's byte offset in the vtable, 8 bytes a slot.
#include "platform/windows/window/webview2.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace dashboard::platform::webview2 {
namespace {

template <typename Method>
std::size_t slot_of(Method method) {
  static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  std::memcpy(words, &method, sizeof words);
  return (words[0] - 1) / sizeof(void*);
}

TEST(WebView2Declarations, EachCalledMethodIsInItsSlot) {
  struct {
    const char* name;
    std::size_t slot;
    std::size_t expected;
  } cases[] = {
      {"Environment::CreateCoreWebView2Controller", slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
      {"Controller::put_IsVisible", slot_of(&ICoreWebView2Controller::put_IsVisible), 4},
      {"Controller::put_Bounds", slot_of(&ICoreWebView2Controller::put_Bounds), 6},
      {"Controller::NotifyParentWindowPositionChanged",
       slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
      {"Controller::Close", slot_of(&ICoreWebView2Controller::Close), 24},
      {"Controller::get_CoreWebView2", slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25},
      {"WebView::Navigate", slot_of(&ICoreWebView2::Navigate), 5},
      {"WebView::Stop", slot_of(&ICoreWebView2::Stop), 43},
      {"WebView::add_NewWindowRequested", slot_of(&ICoreWebView2::add_NewWindowRequested), 44},
      {"NewWindowRequestedEventArgs::get_Uri", slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri), 3},
      {"NewWindowRequestedEventArgs::put_Handled", slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6},
      {"NewWindowRequestedEventHandler::Invoke", slot_of(&ICoreWebView2NewWindowRequestedEventHandler::Invoke), 3},
      {"EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount",
       slot_of(&ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

}  // namespace
}  // namespace dashboard::platform::webview2
