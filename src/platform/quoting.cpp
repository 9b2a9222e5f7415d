// The quoting rules, portable. Each function either returns a text that its
// interpreter reads back as exactly `text`, or refuses.
#include "platform/quoting.hpp"

#include <algorithm>
#include <stdexcept>

namespace dashboard::platform {
namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_plain_sh_char(char c) { return is_alnum(c) || std::string_view("_-./+,:@%").find(c) != std::string_view::npos; }

// No delimiter of cmd's (blank , ; =), no operator, no quote, no percent sign.
bool is_plain_cmd_char(char c) { return is_alnum(c) || std::string_view("_-./\\:+@").find(c) != std::string_view::npos; }

bool is_plain_powershell_char(char c) {
  return is_alnum(c) || std::string_view("_-./\\:").find(c) != std::string_view::npos;
}

// The usual Windows rules: backslashes count only before a double quote, where
// each must be doubled and the quote itself escaped; so must those before the
// closing quote.
std::string windows_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

template <typename Plain>
bool all_plain(std::string_view text, Plain plain) {
  return !text.empty() && std::all_of(text.begin(), text.end(), plain);
}

// The characters a desktop entry's Exec word must be quoted for.
bool is_reserved_in_exec(char c) {
  return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

std::string exec_word(std::string_view text) {
  const bool quote = text.empty() || std::any_of(text.begin(), text.end(), is_reserved_in_exec);
  std::string out = quote ? "\"" : "";
  for (char c : text) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

}  // namespace

std::string sh_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Inside double quotes sh still expands $ and ` and gives \ and " meaning.
    if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string sh_word(std::string_view text) {
  return all_plain(text, is_plain_sh_char) ? std::string(text) : sh_quoted(text);
}

std::string cmd_quoted(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw std::invalid_argument("a line break cannot be passed through cmd.exe");
  }
  // cmd expands %NAME% inside quotes and out, and no escape of it holds both
  // in Windows' cmd and in Wine's; one percent sign alone names nothing.
  if (std::count(text.begin(), text.end(), '%') > 1) {
    throw std::invalid_argument("two percent signs cannot be passed through cmd.exe unexpanded");
  }
  // Inside double quotes cmd reads nothing but the closing quote: every other
  // text is safe in one plain pair.
  if (text.find('"') == std::string_view::npos) return windows_quoted(text);
  // cmd reads ^ as an escape only outside quotes, so here no quote may open:
  // each is escaped like every other character cmd gives a meaning to.
  std::string out;
  for (char c : windows_quoted(text)) {
    if (std::string_view("\"^&|<>()%!").find(c) != std::string_view::npos) out += '^';
    out += c;
  }
  return out;
}

std::string cmd_word(std::string_view text) {
  return all_plain(text, is_plain_cmd_char) ? std::string(text) : cmd_quoted(text);
}

std::string windows_argument(std::string_view text) {
  if (!text.empty() && text.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(text);
  return windows_quoted(text);
}

std::string powershell_string(std::string_view text) {
  static constexpr std::string_view LEFT_DOUBLE = "\u201C", RIGHT_DOUBLE = "\u201D", LOW_DOUBLE = "\u201E";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with(LEFT_DOUBLE) || rest.starts_with(RIGHT_DOUBLE) || rest.starts_with(LOW_DOUBLE)) {
      out += '`';
      out.append(rest.substr(0, 3));
      i += 2;
      continue;
    }
    char c = text[i];
    if (c == '`' || c == '$' || c == '"') out += '`';
    out += c;
  }
  out += '"';
  return out;
}

std::string powershell_word(std::string_view text) {
  if (all_plain(text, is_plain_powershell_char)) return std::string(text);
  static constexpr std::string_view SINGLE_QUOTES[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string out = "'";
  for (std::size_t i = 0; i < text.size();) {
    std::string_view rest = text.substr(i);
    auto quote = std::find_if(std::begin(SINGLE_QUOTES), std::end(SINGLE_QUOTES),
                              [&](std::string_view q) { return rest.starts_with(q); });
    if (quote != std::end(SINGLE_QUOTES)) {
      // Doubled, a quotation mark stands for itself inside single quotes.
      out.append(*quote).append(*quote);
      i += quote->size();
    } else {
      out += text[i++];
    }
  }
  out += '\'';
  return out;
}

std::string desktop_entry_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_exec_line(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().find('=') != std::string::npos) {
    throw std::invalid_argument("a desktop entry cannot start a program whose name has '=': " +
                                (argv.empty() ? std::string() : argv.front()));
  }
  std::string line;
  for (const std::string& word : argv) {
    if (!line.empty()) line += ' ';
    line += exec_word(word);
  }
  return desktop_entry_string(line);
}

}  // namespace dashboard::platform
