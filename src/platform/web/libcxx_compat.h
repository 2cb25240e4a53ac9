// libcxx_compat: the C++20 pieces the web toolchain's C++ library lacks, force-included in the web build.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>

namespace std {

// The compiler's own builtin is what the library's std::bit_cast forwards to.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
