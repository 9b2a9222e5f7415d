// The analyses the watcher owes, taken one at a time by its analysis thread:
// new documents in the order they were recorded, always before the backlog
// (rows recorded while no AI was on, rows a stop left "analyzing", "ai_failed"
// rows tried again), which goes newest first. A processing is queued once
// until its analysis is finished. Safe between the watcher's two threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace dashboard::watcher {

struct AnalysisJob {
  std::string backup_path;  // the processing's row
  std::string filename;
  std::string converted_path;
  // For the backlog: the status the row goes back to when the round is given
  // up before its turn. Empty for a new document.
  std::string status_before;
};

class AnalysisQueue {
 public:
  // False when the processing is queued or being analysed already.
  bool add_new(AnalysisJob job);
  // Appends the jobs not queued yet, in their order; returns those it took.
  std::vector<AnalysisJob> add_backlog(std::vector<AnalysisJob> jobs);
  // The next job, new documents first; waits for one. Nothing once `stop` is
  // requested.
  std::optional<AnalysisJob> next(std::stop_token stop);
  // The analysis of `backup_path` is over: it may be queued again.
  void finished(const std::string& backup_path);
  // Empties the backlog (a round given up) and returns what it held.
  std::vector<AnalysisJob> take_backlog();

  std::size_t new_waiting() const;
  std::size_t backlog_waiting() const;

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable_any ready_;
  std::deque<AnalysisJob> new_;
  std::deque<AnalysisJob> backlog_;
  std::set<std::string> held_;  // backup paths queued or being analysed
};

}  // namespace dashboard::watcher
