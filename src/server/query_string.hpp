// Form decoding of a query string: "&" between pairs, "+" as a blank,
// percent-escapes decoded as UTF-8 (invalid bytes replaced), pairs with an
// empty value or without "=" left out, the first value of a repeated name kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dashboard::server {

std::optional<std::string> query_param(std::string_view query, std::string_view name);

}  // namespace dashboard::server
