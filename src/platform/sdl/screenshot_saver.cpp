// screenshot_saver: a queue of shots and the one thread that writes them.
#include "screenshot_saver.h"

#include <utility>

namespace plat {

bool ScreenshotSaver::save(Shot shot) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The shot being written has already left the queue and does not count.
  if (waiting_.size() >= kMostWaiting) return false;
  waiting_.push_back(std::move(shot));
  // True before the first shot and again after finish() has joined; finishing_ must be cleared or
  // the new thread would end at its first empty queue.
  if (!thread_.joinable()) {
    finishing_ = false;
    thread_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
  return true;
}

std::vector<ScreenshotSaver::Result> ScreenshotSaver::done() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Result> out;
  out.swap(results_);
  return out;
}

void ScreenshotSaver::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  // Joined without the mutex, which work() needs to finish.
  if (thread_.joinable()) thread_.join();
}

void ScreenshotSaver::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;  // finishing, and nothing left
    Shot shot = std::move(waiting_.front());
    waiting_.pop_front();
    // Unlocked while the file is written, so save() and done() need not wait for it.
    lock.unlock();
    Result r;
    r.path = save_shot(shot, r.error, r.fallback);
    lock.lock();
    results_.push_back(std::move(r));
  }
}

}  // namespace plat
