// fake_host: a recording backend for tests, and a fixture that gives each test a fresh machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/scenes.h"
#include "platform/common/pc.h"

namespace testing_support {

// Records what the demo did through the platform, in order; time moves one tick per idle.
class FakeHost : public plat::Host {
 public:
  void frame_shown() override { ++frames; }
  void idle() override {
    ++idles;
    plat::pc().machine.timer.tick();
  }
  void mode_set(uint8_t mode) override { events.push_back(mode == plat::kModeGraphics ? "mode 13" : "mode 3"); }
  uint32_t calendar_time() override { return clock; }

  int frames = 0;
  int idles = 0;
  uint32_t clock = 0x12345678;
  std::vector<std::string> events;
};

// A fresh emulated PC and demo state for every test; the fake host records.
class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the whole program; returns the exit status (0 when it returns normally).
  int run_main();

  FakeHost host;
  std::string out;  // what went to standard output
};

}  // namespace testing_support
