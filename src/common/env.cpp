// Environment reading, with the settings file behind the environment. The
// file's values are set once at start and only read after that; the mutex
// keeps a test that loads another file from racing a reader.
#include "common/env.hpp"

#include <map>
#include <mutex>

#include "platform/env.hpp"
#include "platform/files.hpp"

namespace dashboard::common {
namespace {

std::mutex file_values_mutex;
std::map<std::string, std::string, std::less<>> file_values;  // guarded by file_values_mutex

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view line, std::size_t& i) {
  while (i < line.size() && is_blank(line[i])) ++i;
}

// The quoted value starting at line[i] (a quote), or nothing when it does not
// end on this line or is followed by anything but blanks or a comment.
std::optional<std::string> quoted_value(std::string_view line, std::size_t i) {
  const char quote = line[i++];
  std::string value;
  for (;;) {
    if (i >= line.size()) return std::nullopt;
    char c = line[i++];
    if (quote == '"' && c == '`' && i < line.size()) {
      value += line[i++];
    } else if (c == quote) {
      if (i < line.size() && line[i] == quote) {
        value += quote;
        ++i;
      } else {
        break;
      }
    } else {
      value += c;
    }
  }
  skip_blanks(line, i);
  if (i < line.size() && line[i] != '#' && line[i] != ';') return std::nullopt;
  return value;
}

std::optional<std::pair<std::string, std::string>> assignment(std::string_view line) {
  std::size_t i = 0;
  skip_blanks(line, i);
  constexpr std::string_view PREFIX = "$env:";
  if (line.size() - i < PREFIX.size()) return std::nullopt;
  for (std::size_t k = 0; k < PREFIX.size(); ++k) {
    char c = line[i + k];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != PREFIX[k]) return std::nullopt;  // PowerShell ignores case here
  }
  i += PREFIX.size();
  std::size_t name_start = i;
  while (i < line.size() && is_name_char(line[i])) ++i;
  if (i == name_start) return std::nullopt;
  std::string name(line.substr(name_start, i - name_start));
  skip_blanks(line, i);
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  skip_blanks(line, i);
  if (i >= line.size() || (line[i] != '"' && line[i] != '\'')) return std::nullopt;
  std::optional<std::string> value = quoted_value(line, i);
  if (!value) return std::nullopt;
  return std::make_pair(std::move(name), std::move(*value));
}

}  // namespace

std::optional<std::string> env_value(const char* name) {
  if (auto value = platform::env_value(name)) return value;
  std::lock_guard lock(file_values_mutex);
  auto it = file_values.find(std::string_view(name));
  if (it == file_values.end()) return std::nullopt;
  return it->second;
}

std::string env_or(const char* name, const std::string& fallback) { return env_value(name).value_or(fallback); }

std::vector<std::pair<std::string, std::string>> parse_settings_script(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto a = assignment(line)) out.push_back(std::move(*a));
  }
  return out;
}

void load_settings_file(const std::filesystem::path& path) {
  std::map<std::string, std::string, std::less<>> values;
  if (std::optional<std::string> text = platform::read_file(path)) {
    // A later assignment of a name wins, as it would in PowerShell.
    for (auto& [name, value] : parse_settings_script(*text)) values[name] = std::move(value);
  }
  std::lock_guard lock(file_values_mutex);
  file_values = std::move(values);
}

}  // namespace dashboard::common
