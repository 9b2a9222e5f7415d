// pugixml's memory, held against the budget of the reading that parses. The
// tree of an XML file can take many times the file (a node of some seventy
// bytes for every four bytes of "<a/>"), so while a scope lives on a thread,
// every block pugixml allocates on that thread is held against the scope's
// budget before it is made, and a block the budget has no room for is refused,
// which pugixml reports as running out of memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extract/budget.hpp"

namespace dashboard::extract {

class XmlMemoryScope {
 public:
  // REQUIRES: `budget` outlives the scope, and every pugixml document made in
  // the scope ends before it does. Scopes on one thread nest.
  explicit XmlMemoryScope(Budget& budget);
  ~XmlMemoryScope();
  XmlMemoryScope(const XmlMemoryScope&) = delete;
  XmlMemoryScope& operator=(const XmlMemoryScope&) = delete;

  // True once a block was refused for want of room.
  bool refused() const { return refused_; }

 private:
  static void* allocate(std::size_t size);
  static void deallocate(void* block);
  static const bool installed_;

  Budget& budget_;
  std::uint64_t id_;
  XmlMemoryScope* outer_;
  bool refused_ = false;
};

}  // namespace dashboard::extract
