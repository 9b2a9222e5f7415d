// Query-string decoding with Boost.URL. A piece whose percent-escapes are
// malformed keeps them as literal text instead of failing the whole query.
#include "server/query_string.hpp"

#include <boost/url/decode_view.hpp>
#include <boost/url/pct_string_view.hpp>

#include "common/utf8.hpp"

namespace dashboard::server {
namespace {

// Finds one parameter by walking the query from pair to pair, cutting each at its first "=" and
// only then decoding the two pieces, so an escaped "&" or "=" stays inside its piece. Both
// decoding paths finish by making the bytes valid UTF-8.
std::string decode_piece(std::string_view piece) {
  std::string plus_free(piece);
  // Blanks must be put in before the escapes are decoded: "a+b%2Bc" becomes "a b+c", while the
  // other order would lose the real plus.
  for (char& c : plus_free) {
    if (c == '+') c = ' ';
  }
  auto valid = boost::urls::make_pct_string_view(plus_free);
  if (valid) {
    std::string out;
    boost::urls::decode_view decoded = **valid;
    out.assign(decoded.begin(), decoded.end());
    return common::make_valid_utf8(out);
  }
  // Malformed escapes: decode the well-formed ones, keep the rest as they are.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < plus_free.size(); ++i) {
    // Both digits must lie inside the piece, so "%zz%41%4" gives "%zzA%4".
    if (plus_free[i] == '%' && i + 2 < plus_free.size() && hex(plus_free[i + 1]) >= 0 && hex(plus_free[i + 2]) >= 0) {
      out += static_cast<char>(hex(plus_free[i + 1]) * 16 + hex(plus_free[i + 2]));
      i += 2;
    } else {
      out += plus_free[i];
    }
  }
  return common::make_valid_utf8(out);
}

}  // namespace

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    std::string_view pair = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      std::string value = decode_piece(pair.substr(eq + 1));
      // An empty value does not end the search: "month=&month=5" yields "5".
      if (!value.empty() && decode_piece(pair.substr(0, eq)) == name) return value;
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return std::nullopt;
}

}  // namespace dashboard::server
