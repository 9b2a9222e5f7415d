// pugixml's allocation functions, installed for the whole process: each
// block carries a header with its size and the scope that held it, so that
// freeing gives back exactly what was held, and only to that scope while it
// still lives; blocks made outside any scope are plain heap blocks.
#include "extract/xml_memory.hpp"

#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>

namespace dashboard::extract {
namespace {

struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;     // the whole block, this header included
  std::uint64_t scope;  // the scope that held it, 0 for none
};

std::atomic<std::uint64_t> next_id{1};
thread_local XmlMemoryScope* current = nullptr;

}  // namespace

// Before main, so that every block any pugixml document ever has comes from
// these functions and carries their header.
const bool XmlMemoryScope::installed_ = (pugi::set_memory_management_functions(allocate, deallocate), true);

XmlMemoryScope::XmlMemoryScope(Budget& budget) : budget_(budget), id_(next_id++), outer_(current) { current = this; }

XmlMemoryScope::~XmlMemoryScope() { current = outer_; }

void* XmlMemoryScope::allocate(std::size_t size) {
  XmlMemoryScope* scope = current;
  const std::size_t whole = sizeof(BlockHeader) + size;
  if (scope != nullptr && !scope->budget_.try_hold(whole)) {
    scope->refused_ = true;
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(whole));
  if (header == nullptr) {
    if (scope != nullptr) scope->budget_.release(whole);
    return nullptr;
  }
  header->size = whole;
  header->scope = scope != nullptr ? scope->id_ : 0;
  return header + 1;
}

void XmlMemoryScope::deallocate(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  for (XmlMemoryScope* scope = current; scope != nullptr; scope = scope->outer_) {
    if (scope->id_ == header->scope) {
      scope->budget_.release(header->size);
      break;
    }
  }
  std::free(header);
}

}  // namespace dashboard::extract
