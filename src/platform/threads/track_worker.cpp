// track_worker: the render in slices, each short enough that a stop is prompt.
#include "track_worker.h"

namespace plat {

namespace {

constexpr std::size_t kSliceFrames = 8192;  // about 0.2 s of audio, a few milliseconds of work

}  // namespace

TrackWorker::TrackWorker(std::shared_ptr<Track> track) : track_(std::move(track)) {
  thread_ = std::thread([this] {
    lower_this_threads_priority();
    while (!stopping_.load() && track_->render_some(kSliceFrames)) {
    }
  });
}

TrackWorker::~TrackWorker() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace plat
