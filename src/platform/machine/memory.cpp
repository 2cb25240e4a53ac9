// memory: blocks for the depth buffers, the texture and the pages, with fault injection for tests.
#include "memory.h"

#include <cstdlib>

namespace plat {

void* Memory::alloc(std::size_t bytes) {
  if (++count_ == fail_at_) return nullptr;
  // Zeroed, so that contents the demo never defines are at least the same on every run.
  void* block = std::calloc(bytes, 1);
  if (block != nullptr) ++live_;
  return block;
}

void Memory::free(void* block) {
  if (block == nullptr) return;
  std::free(block);
  --live_;
}

void Memory::reset() {
  fail_at_ = 0;
  count_ = 0;
}

}  // namespace plat
