// screenshot_saver: F12's files written on a thread of their own, so that the window's frames never wait for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "screenshot.h"

namespace plat {

// Saves shots one after the other, in the order they were taken, on a thread that starts with the
// first; what became of each comes back to the main flow through done(). Nothing is dropped: more
// than kMostWaiting shots not yet saved refuse the next one instead, and finish() saves every one
// still waiting.
class ScreenshotSaver {
 public:
  static constexpr std::size_t kMostWaiting = 200;  // some 13 MB of pictures of the graphics mode

  struct Result {
    std::string path;      // where it went; "" when it failed
    std::string error;     // why it failed
    std::string fallback;  // why the pictures folder was not used, when it was not
  };

  ScreenshotSaver() = default;
  ~ScreenshotSaver() { finish(); }
  ScreenshotSaver(const ScreenshotSaver&) = delete;
  ScreenshotSaver& operator=(const ScreenshotSaver&) = delete;

  // Queues `shot`; false (nothing queued) when kMostWaiting are waiting already.
  bool save(Shot shot);
  // What became of the shots saved since the last call, in their order.
  std::vector<Result> done();
  // Waits until every queued shot is saved; then the thread ends (save() starts it again).
  void finish();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Shot> waiting_;
  std::vector<Result> results_;
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace plat
