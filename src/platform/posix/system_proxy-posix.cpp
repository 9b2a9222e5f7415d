// The environment's proxy variables are the system setting here.
#include "platform/system_proxy.hpp"

namespace dashboard::platform {

std::optional<SystemProxy> system_proxy() { return std::nullopt; }

}  // namespace dashboard::platform
