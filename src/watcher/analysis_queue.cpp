// One mutex and one condition: the loop adds, the analysis thread takes.
#include "watcher/analysis_queue.hpp"

namespace dashboard::watcher {

// Passes jobs from two deques to a waiting consumer, with held_ refusing duplicates across both.
// next() removes a job but leaves its path held, so that path is refused until finished() erases
// it.
bool AnalysisQueue::add_new(AnalysisJob job) {
  {
    std::lock_guard lock(mutex_);
    if (!held_.insert(job.backup_path).second) return false;
    new_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

std::vector<AnalysisJob> AnalysisQueue::add_backlog(std::vector<AnalysisJob> jobs) {
  std::vector<AnalysisJob> taken;
  {
    std::lock_guard lock(mutex_);
    for (AnalysisJob& job : jobs) {
      if (!held_.insert(job.backup_path).second) continue;
      // Copied here before the move below, since both the queue and the returned list need the
      // job.
      backlog_.push_back(job);
      taken.push_back(std::move(job));
    }
  }
  // One wake-up covers several jobs, because next() checks the deques before it sleeps.
  if (!taken.empty()) ready_.notify_one();
  return taken;
}

std::optional<AnalysisJob> AnalysisQueue::next(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!ready_.wait(lock, stop, [this] { return !new_.empty() || !backlog_.empty(); })) return std::nullopt;
  // Chosen afresh on each call: with A and B in the backlog and N added after A was taken, N
  // precedes B.
  std::deque<AnalysisJob>& from = new_.empty() ? backlog_ : new_;
  AnalysisJob job = std::move(from.front());
  from.pop_front();
  return job;
}

void AnalysisQueue::finished(const std::string& backup_path) {
  std::lock_guard lock(mutex_);
  held_.erase(backup_path);
}

std::vector<AnalysisJob> AnalysisQueue::take_backlog() {
  std::lock_guard lock(mutex_);
  std::vector<AnalysisJob> out(std::make_move_iterator(backlog_.begin()), std::make_move_iterator(backlog_.end()));
  backlog_.clear();
  // Reads the paths from `out`, as the backlog's own strings were moved away. A job next() already
  // took is not here and stays held.
  for (const AnalysisJob& job : out) held_.erase(job.backup_path);
  return out;
}

std::size_t AnalysisQueue::new_waiting() const {
  std::lock_guard lock(mutex_);
  return new_.size();
}

std::size_t AnalysisQueue::backlog_waiting() const {
  std::lock_guard lock(mutex_);
  return backlog_.size();
}

}  // namespace dashboard::watcher
