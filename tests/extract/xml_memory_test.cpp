// pugixml's memory under a scope: every block of a document parsed in it is
// held against the budget and given back when the document ends, a tree that
// would pass the limit is refused (pugixml runs out of memory), and outside a
// scope, or after it, nothing is counted.
#include "extract/xml_memory.hpp"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace dashboard::extract {
namespace {

std::string empty_elements(std::size_t count) {
  std::string xml = "<r>";
  for (std::size_t i = 0; i < count; ++i) xml += "<a/>";
  return xml + "</r>";
}

bool parse(pugi::xml_document& doc, std::string& xml) {
  return doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

TEST(XmlMemory, ATreeIsHeldWhileItLives) {
  Budget budget{Limits{}};
  std::string xml = empty_elements(100'000);
  {
    XmlMemoryScope memory(budget);
    pugi::xml_document doc;
    ASSERT_TRUE(parse(doc, xml));
    EXPECT_FALSE(memory.refused());
    // Some seventy bytes a node, for four bytes of text each.
    EXPECT_GT(budget.held(), 100'000u * 32);
    EXPECT_LT(budget.held(), 100'000u * 256);
  }
  EXPECT_EQ(budget.held(), 0u);
}

TEST(XmlMemory, ATreePastTheLimitIsRefused) {
  Limits limits;
  limits.max_held_bytes = 1 << 20;
  Budget budget(limits);
  std::string xml = empty_elements(100'000);
  XmlMemoryScope memory(budget);
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default,
                                                          pugi::encoding_utf8);
  EXPECT_EQ(parsed.status, pugi::status_out_of_memory);
  EXPECT_TRUE(memory.refused());
  EXPECT_LE(budget.held(), limits.max_held_bytes);
}

TEST(XmlMemory, OnlyTheScopeThatHeldABlockGetsItBack) {
  Budget budget{Limits{}};
  std::string outside_xml = empty_elements(1000);
  pugi::xml_document outside;
  ASSERT_TRUE(parse(outside, outside_xml));
  EXPECT_EQ(budget.held(), 0u) << "no scope, nothing counted";

  Budget inner_budget{Limits{}};
  std::string xml = empty_elements(10'000);
  XmlMemoryScope memory(budget);
  pugi::xml_document outer_doc;
  ASSERT_TRUE(parse(outer_doc, xml));
  const std::uint64_t outer_held = budget.held();
  {
    XmlMemoryScope inner(inner_budget);
    outer_doc.reset();  // freed inside the inner scope, given back to the outer
    EXPECT_EQ(budget.held(), 0u);
    outside.reset();  // held by no scope: nothing to give back
    EXPECT_EQ(inner_budget.held(), 0u);
  }
  EXPECT_GT(outer_held, 0u);
}

}  // namespace
}  // namespace dashboard::extract
