// HWPX (OWPML): a ZIP package whose `mimetype` entry says application/hwp+zip,
// whose sections are Contents/section*.xml in the order of content.hpf's spine,
// and whose text is in hp:t elements of hp:run elements of hp:p paragraphs.
// A paragraph gives its own text first, then the paragraphs of the objects in
// its runs (table cells row by row, notes, headers and footers, text boxes), in
// document order: the order the HWP reader gives for the same document. A
// 덧말 (hp:dutmal) is text of its run, its base and its note side by side.
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

#include "common/utf8.hpp"
#include "extract/format.hpp"
#include "extract/xml_memory.hpp"
#include "extract/zip_archive.hpp"

namespace dashboard::extract {
namespace {

constexpr std::string_view HWPX_MIMETYPE = "application/hwp+zip";
constexpr std::string_view ZIP_MAGIC = "PK\x03\x04";
constexpr std::string_view MANIFEST = "Contents/content.hpf";
constexpr std::string_view ENCRYPTION_MANIFEST = "META-INF/manifest.xml";

[[noreturn]] void not_hwpx() { throw Failure(Status::unsupported, "", Kind::unknown, true); }

// The element's name without its namespace prefix.
std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// True iff the package's first entry is a stored `mimetype` that names HWPX,
// which the format puts first so that the kind shows without unpacking.
bool declares_hwpx(std::string_view bytes) {
  if (bytes.size() < 30 || bytes.substr(0, 4) != ZIP_MAGIC) return false;
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  std::size_t name_length = u16(26);
  std::size_t extra_length = u16(28);
  if (u16(8) != 0 || bytes.substr(30, name_length) != "mimetype") return false;
  return bytes.substr(30 + name_length + extra_length, HWPX_MIMETYPE.size()) == HWPX_MIMETYPE;
}

std::optional<unsigned long> section_number(std::string_view path) {
  constexpr std::string_view PREFIX = "Contents/section";
  constexpr std::string_view SUFFIX = ".xml";
  if (path.size() <= PREFIX.size() + SUFFIX.size() || path.substr(0, PREFIX.size()) != PREFIX ||
      path.substr(path.size() - SUFFIX.size()) != SUFFIX) {
    return std::nullopt;
  }
  std::string_view digits = path.substr(PREFIX.size(), path.size() - PREFIX.size() - SUFFIX.size());
  unsigned long n = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

void parse_xml(pugi::xml_document& doc, std::string& text, std::string_view name, const XmlMemoryScope& memory,
               Budget& budget) {
  // White space alone is text in hp:t; DOCTYPEs are skipped, never expanded.
  pugi::xml_parse_result parsed = doc.load_buffer_inplace(text.data(), text.size(),
                                                          pugi::parse_default | pugi::parse_ws_pcdata,
                                                          pugi::encoding_auto);
  if (memory.refused()) budget.fail_held();
  if (!parsed) fail_corrupt(std::string(name) + ": XML 오류 (" + parsed.description() + ")");
}

// The spine's sections in order, or nothing when the manifest is missing or
// does not parse; items that are no section are left out.
std::optional<std::vector<std::string>> spine_sections(const ZipArchive& zip, Budget& budget) {
  Hold hold(budget);
  std::optional<std::string> hpf = zip.read(MANIFEST, hold);
  if (!hpf) return std::nullopt;
  XmlMemoryScope memory(budget);
  pugi::xml_document doc;
  bool parsed = doc.load_buffer_inplace(hpf->data(), hpf->size(), pugi::parse_default, pugi::encoding_auto);
  if (memory.refused()) budget.fail_held();
  if (!parsed) return std::nullopt;
  pugi::xml_node package = doc.document_element();
  pugi::xml_node manifest, spine;
  for (pugi::xml_node child : package.children()) {
    if (local_name(child) == "manifest") manifest = child;
    if (local_name(child) == "spine") spine = child;
  }
  if (!spine) return std::nullopt;
  std::vector<std::string> sections;
  for (pugi::xml_node ref : spine.children()) {
    if (local_name(ref) != "itemref") continue;
    std::string_view id = ref.attribute("idref").value();
    for (pugi::xml_node item : manifest.children()) {
      if (local_name(item) != "item" || id != item.attribute("id").value()) continue;
      std::string href = package_name(item.attribute("href").value());
      // Package-relative in Hancom's files; relative to Contents/ is the OPF rule.
      if (!section_number(href) && section_number("Contents/" + href)) href = "Contents/" + href;
      if (section_number(href) && zip.contains(href)) sections.push_back(href);
      break;
    }
  }
  return sections;
}

std::vector<std::string> numbered_sections(const ZipArchive& zip) {
  std::vector<std::pair<unsigned long, std::string>> numbered;
  for (std::string& name : zip.names()) {
    if (std::optional<unsigned long> n = section_number(name)) numbered.emplace_back(*n, std::move(name));
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> out;
  for (auto& [n, name] : numbered) out.push_back(std::move(name));
  return out;
}

// Fails when the document nests deeper than the limit, so that the walk
// below, which recurses, stays within its stack.
void check_depth(const pugi::xml_node& root, std::size_t limit, std::string_view name) {
  std::size_t depth = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      if (++depth > limit) {
        throw Failure(Status::failed, std::string(REASON_CORRUPT) + " (" + std::string(name) + ": 요소가 " +
                                          std::to_string(limit) + "단계보다 깊게 겹쳐 있습니다)");
      }
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      if (node == root) return;
      --depth;
    }
    if (node) node = node.next_sibling();
  }
}

class SectionWalk {
 public:
  SectionWalk(RawText& raw, Budget& budget) : out_(raw.text), hold_(raw.hold), budget_(budget) {}

  // Every outermost paragraph below `node`, in document order.
  void paragraphs_below(const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) visit(child);
  }

 private:
  // Of a compatibility switch only its first case counts: the others repeat
  // the same content in an older form.
  void visit(const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return;
    std::string_view name = local_name(node);
    if (name == "p") {
      paragraph(node);
    } else if (name == "switch") {
      for (pugi::xml_node branch : node.children()) {
        if (local_name(branch) == "case" || local_name(branch) == "default") {
          paragraphs_below(branch);
          return;
        }
      }
    } else {
      paragraphs_below(node);
    }
  }

  void paragraph(const pugi::xml_node& p) {
    put('\n');
    for (pugi::xml_node run : p.children()) {
      if (local_name(run) != "run") continue;
      for (pugi::xml_node item : run.children()) {
        std::string_view name = local_name(item);
        if (name == "t") text_of(item);
        if (name == "dutmal") ruby_of(item);
      }
    }
    if (++paragraphs_ % 1024 == 0) budget_.check_time();
    for (pugi::xml_node run : p.children()) {
      if (local_name(run) != "run") continue;
      for (pugi::xml_node item : run.children()) {
        std::string_view name = local_name(item);
        if (name != "t" && name != "dutmal") visit(item);
      }
    }
  }

  // The base (hp:mainText) and the note (hp:subText), each the text of its
  // element, read from the tree without a copy.
  void ruby_of(const pugi::xml_node& dutmal) {
    std::string_view base, note;
    for (pugi::xml_node part : dutmal.children()) {
      if (local_name(part) == "mainText") base = part.child_value();
      if (local_name(part) == "subText") note = part.child_value();
    }
    append_ruby(out_, hold_, budget_, base, note);
  }

  // A text's characters count before they are copied, so that one of any
  // length stops at the limit, not past it.
  void text_of(const pugi::xml_node& t) {
    for (pugi::xml_node part : t.children()) {
      if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
        std::string_view value = part.value();
        budget_.add_output(common::count_code_points(value));
        reserve_held(out_, out_.size() + value.size(), hold_);
        out_ += value;
        continue;
      }
      std::string_view name = local_name(part);
      char plain = name == "tab" ? '\t' : name == "lineBreak" ? '\n' : name == "nbSpace" || name == "fwSpace" ? ' '
                   : name == "hyphen" ? '-' : '\0';
      if (plain != '\0') {
        budget_.add_output(1);
        put(plain);
      }
    }
  }

  void put(char c) {
    reserve_held(out_, out_.size() + 1, hold_);
    out_ += c;
  }

  std::string& out_;
  Hold& hold_;
  Budget& budget_;
  std::size_t paragraphs_ = 0;
};

}  // namespace

bool sniff_hwpx(std::string_view head) { return head.substr(0, ZIP_MAGIC.size()) == ZIP_MAGIC; }

RawText read_hwpx(const Input& input, Budget& budget) {
  const bool declared = declares_hwpx(input.bytes);
  std::optional<ZipArchive> zip = ZipArchive::open(input.bytes, budget);
  if (!zip) {
    if (declared) fail_corrupt("ZIP 구조가 잘못되었습니다");
    not_hwpx();
  }
  {
    Hold hold(budget);
    std::optional<std::string> mimetype = zip->read("mimetype", hold, 256);
    if (!mimetype || common::trim(*mimetype) != HWPX_MIMETYPE) not_hwpx();
  }
  // A document saved with a password lists how its parts are encrypted.
  {
    Hold hold(budget);
    std::optional<std::string> manifest = zip->read(ENCRYPTION_MANIFEST, hold);
    if (manifest && manifest->find("encryption-data") != std::string::npos) {
      throw Failure(Status::encrypted, std::string(REASON_ENCRYPTED));
    }
  }

  std::vector<std::string> sections = spine_sections(*zip, budget).value_or(std::vector<std::string>{});
  if (sections.empty()) sections = numbered_sections(*zip);
  if (sections.empty()) fail_corrupt("본문 구역이 없습니다");

  RawText raw(budget);
  raw.units = sections.size();
  SectionWalk walk(raw, budget);
  for (const std::string& name : sections) {
    Hold hold(budget);
    std::optional<std::string> xml = zip->read(name, hold);
    if (!xml) fail_corrupt(name + "이 없습니다");
    XmlMemoryScope memory(budget);
    pugi::xml_document doc;
    parse_xml(doc, *xml, name, memory, budget);
    check_depth(doc, budget.limits().max_xml_depth, name);
    walk.paragraphs_below(doc);
    budget.check_time();
  }
  return raw;
}

}  // namespace dashboard::extract
