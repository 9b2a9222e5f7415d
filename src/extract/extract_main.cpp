// papyrn-extract: what the extraction module makes of each file named on the
// command line, one JSON object a line, or with --text the text alone. The tool
// a user or a maintainer runs on a file that did not come out right. Exits 0
// when every file was read, 1 when one was not, 2 on a usage error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"

#if DASHBOARD_WITH_PDF
#include "extract/pdf_worker/pdf_worker.hpp"
#include "extract/pdf_worker/protocol.hpp"
#endif

namespace {

using namespace dashboard;

constexpr const char* USAGE = "usage: papyrn-extract [--text] FILE...\n";

// Takes the text over rather than copy it: a document's text can be tens of
// megabytes, and the line is one more copy of it.
std::string json_line(const std::string& file, extract::Result&& result) {
  common::Json line = common::Json::object();
  line["file"] = common::make_valid_utf8(file);
  line["kind"] = extract::kind_name(result.kind);
  line["status"] = extract::status_name(result.status);
  line["reason"] = result.reason;
  line["chars"] = common::count_code_points(result.text);
  line["text"] = std::move(result.text);
  return common::json_text(line, common::JsonChars::as_is);
}

}  // namespace

int main(int argc, char** argv) {
  platform::use_utf8_console();
  std::vector<std::string> args = platform::program_arguments(argc, argv);
#if DASHBOARD_WITH_PDF
  // The PDF reader's worker process: for the program itself, not for people.
  if (!args.empty() && args[0] == extract::pdf_worker::OPTION) return extract::pdf_worker::run(args);
#endif
  bool text_only = false;
  std::vector<std::string> files;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--text") {
      text_only = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "papyrn-extract: unknown option " << arg << "\n" << USAGE;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  int status = 0;
  for (const std::string& file : files) {
    extract::Result result = extract::extract_file(platform::path_from_utf8(file));
    if (result.status != extract::Status::ok) status = 1;
    if (!text_only) {
      std::cout << json_line(file, std::move(result)) << '\n';
    } else if (result.status == extract::Status::ok || result.status == extract::Status::no_text) {
      std::cout << result.text << '\n';
    }
    if (text_only && result.status != extract::Status::ok) {
      std::cerr << "papyrn-extract: " << common::make_valid_utf8(file) << ": " << result.reason << '\n';
    }
  }
  std::cout.flush();
  return status;
}
