// Static page writer.
#include "server/page_writer.hpp"

#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "server/render_gate.hpp"

namespace dashboard::server {

// Renders the whole page before touching the file, so a failed render leaves the previous snapshot
// in place.
std::filesystem::path write_html(const common::Settings& settings, bool open_browser) {
  const std::filesystem::path& path = settings.DASHBOARD_HTML_PATH;
  platform::create_parent_dirs(path);
  Page page = render_page_in_turn(settings, "", std::nullopt);
  platform::replace_file(path, *page, false);
  // With a relative path the file is still written, but not opened.
  if (open_browser && path.is_absolute()) platform::open_with_default_app(platform::file_url(path));
  return path;
}

}  // namespace dashboard::server
