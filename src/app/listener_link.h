// listener_link: lets a listener that outlives its owner reach the owner only while it is attached.
#pragma once

#include <memory>
#include <mutex>

namespace app {

// The bus, an engine's sinks and the frame hooks keep their listeners for the whole run; an output
// that closes earlier gives them a link to itself and detaches it when it closes. One link per
// listener, so a slow call on one thread never holds up a listener on another.
template <typename Owner>
class ListenerLink {
 public:
  static std::shared_ptr<ListenerLink> to(Owner* owner) { return std::make_shared<ListenerLink>(owner); }
  explicit ListenerLink(Owner* owner) : owner_(owner) {}

  // From any thread: f(owner), unless the link is detached.
  template <typename F>
  void call(F&& f) {
    std::lock_guard<std::mutex> hold(lock_);
    if (owner_ != nullptr) f(*owner_);
  }
  // Waits for a call in progress; no call reaches the owner after it.
  void detach() {
    std::lock_guard<std::mutex> hold(lock_);
    owner_ = nullptr;
  }

 private:
  std::mutex lock_;
  Owner* owner_;
};

}  // namespace app
