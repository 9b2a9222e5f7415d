// Nothing on POSIX runs under Wine.
#include "support/wine.hpp"

namespace dashboard::testing {

bool running_under_wine() { return false; }

}  // namespace dashboard::testing
