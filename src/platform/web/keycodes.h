// keycodes: the browser's key positions (KeyboardEvent.code) as the scan codes a PC keyboard (set 1) sends.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The set-1 make code of the key at `code` ("Escape", "KeyQ", "ArrowUp"), extended keys by their
// code after the E0 prefix; 0 for keys without one here, so that they read 0x00 and 0x80.
uint8_t web_set1_code(const std::string& code);

}  // namespace plat
