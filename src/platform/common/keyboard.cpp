// keyboard: the data port's last scan code and the scripted keys of a run.
#include "pc.h"

namespace plat {

void Keyboard::reached(const std::string& stage, uint32_t at) {
  for (const ScriptedKey& key : script_)
    if (key.stage == stage && key.at == at) port_.store(key.code);
}

void Keyboard::reset() {
  port_.store(0);
  script_.clear();
}

}  // namespace plat
