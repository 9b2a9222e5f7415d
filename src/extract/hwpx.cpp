#include "extract/format.hpp"
namespace dashboard::extract {
bool sniff_hwpx(std::string_view head) { return head.substr(0, 4) == "PK\x03\x04"; }
RawText read_hwpx(const Input&, Budget&) { throw Failure(Status::unsupported, "todo"); }
}  // namespace dashboard::extract
