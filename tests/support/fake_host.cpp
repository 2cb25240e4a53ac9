// fake_host: fixture set-up and a guarded run of the program.
#include "fake_host.h"

#include "demo/render.h"

namespace testing_support {

void DemoTest::SetUp() {
  host = FakeHost();
  out.clear();
  plat::pc().reset();
  plat::pc().host = &host;
  plat::pc().hooks.stdout_sink = [this](const char* s) { out += s; };
  demo::reset_state();
}

void DemoTest::TearDown() {
  // Release whatever a test left allocated, then detach.
  demo::end();
  plat::pc().host = nullptr;
  plat::pc().reset();
}

int DemoTest::run_main() {
  try {
    demo::main();
  } catch (const plat::Exit& e) {
    return e.status;
  }
  return 0;
}

}  // namespace testing_support
