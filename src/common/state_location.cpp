// The start check of the state's folders: each folder that holds the database
// or an annotation file, in the order of the settings, is tried for a sync
// client's folder, the temporary copy and, last, by writing a file into it.
#include "common/state_location.hpp"

#include <vector>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace dashboard::common {
namespace {

namespace fs = std::filesystem;

constexpr const char* WHAT_TO_DO =
    " 설치 프로그램(papyrn-dashboard-setup.exe)으로 설치하거나, 압축 파일을 C:\\papyrn처럼 동기화되지 않는 "
    "로컬 폴더에 푼 뒤 그 폴더에서 실행해 주세요.";

std::vector<fs::path> state_folders(const Settings& s) {
  std::vector<fs::path> folders;
  for (const fs::path* file : {&s.DB_PATH, &s.FEEDBACK_CSV_PATH, &s.CARD_STATUS_CSV_PATH, &s.CARD_ASSIGNMENT_CSV_PATH,
                               &s.GROUP_LINKS_CSV_PATH, &s.CARD_DEADLINES_CSV_PATH}) {
    std::error_code ec;
    fs::path folder = fs::absolute(*file, ec).lexically_normal().parent_path();
    bool seen = false;
    for (const fs::path& f : folders) seen = seen || f == folder;
    if (!seen) folders.push_back(std::move(folder));
  }
  return folders;
}

// Writes and removes a probe file the way the state files are written.
bool writable(const fs::path& folder) {
  try {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    const fs::path probe = folder / ".papyrn-write-check";
    platform::replace_file(probe, "", false);
    fs::remove(probe, ec);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> state_location_problem(const Settings& settings,
                                                  const platform::UnsafeStateFolders& unsafe) {
  for (const fs::path& folder : state_folders(settings)) {
    const std::string shown = platform::path_to_utf8(folder);
    for (const fs::path& synced : unsafe.synced) {
      if (platform::path_is_within(folder, synced)) {
        return "기록을 두는 폴더가 OneDrive로 동기화되는 폴더 안에 있어 시작하지 않습니다: " + shown +
               ". 동기화되는 데이터베이스와 웹 보기 프로필은 손상될 수 있습니다." + WHAT_TO_DO;
      }
    }
    for (const fs::path& temporary : unsafe.temporary) {
      if (platform::path_is_within(folder, settings.app_base_dir) &&
          platform::path_is_within(settings.app_base_dir, temporary)) {
        return "프로그램이 임시 폴더에서 실행되고 있어 시작하지 않습니다: " +
               platform::path_to_utf8(settings.app_base_dir) +
               ". 압축 파일을 탐색기에서 바로 열어 실행하면 임시 복사본이 실행되고, 그 안의 기록은 나중에 "
               "지워집니다." + WHAT_TO_DO;
      }
    }
    if (!writable(folder)) {
      return "기록을 두는 폴더에 쓸 수 없어 시작하지 않습니다: " + shown +
             ". Program Files처럼 사용자가 쓸 수 없는 폴더일 수 있습니다." + WHAT_TO_DO;
    }
  }
  return std::nullopt;
}

std::optional<std::string> state_location_problem(const Settings& settings) {
  return state_location_problem(settings, platform::unsafe_state_folders());
}

}  // namespace dashboard::common
