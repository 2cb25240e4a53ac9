// memory: the run-time library's allocator, with one allocation made to fail on request.
#pragma once

#include <cstddef>

namespace plat {

// Used on the main flow only (the depth buffers, the texture and the pages).
class Memory {
 public:
  void* alloc(std::size_t bytes);
  void free(void* block);
  void fail_allocation(int n) { fail_at_ = n; }  // the n-th allocation (1-based) fails; 0 none
  int allocations() const { return count_; }
  int live() const { return live_; }
  // Counts and the fault request start again; blocks still allocated stay counted as live.
  void reset();

 private:
  int fail_at_ = 0;
  int count_ = 0;
  int live_ = 0;
};

}  // namespace plat
