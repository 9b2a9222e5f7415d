#include "extract/format.hpp"
namespace dashboard::extract {
bool sniff_pdf(std::string_view head) { return head.substr(0, 5) == "%PDF-"; }
RawText read_pdf(const Input&, Budget&) { throw Failure(Status::unsupported, "todo"); }
}  // namespace dashboard::extract
