// scenes: the whole run, in its fixed order, with the credits and the final wait; the reset of every module.
#include "../../platform/platform.h"
#include "../dbuffer.h"
#include "../mcga.h"
#include "../musik2.h"
#include "../render.h"
#include "../rtl.h"
#include "../scenes.h"

namespace demo {

namespace {

constexpr uint8_t kRed = 4;
constexpr uint8_t kWhite = 15;
constexpr uint8_t kCursorHidden = 0;
constexpr uint8_t kCursorNormal = 2;
constexpr uint8_t kEscapeDown = 1;
// The song positions right after the first step of either half: 2 and 258.
constexpr uint16_t kFirstHalfStarted = kStepBytes;
constexpr uint16_t kSecondHalfStarted = kStepBytes * (kStepsPerHalf + 1);

void credits() {
  plat::text_color(kRed);
  plat::text_write("This demo is based on realtime calculations. ");
  plat::text_color(kWhite);
  plat::text_write("EVERYTHING ");
  plat::text_color(kRed);
  plat::text_write("in this demo is");
  plat::text_write("\n\rcoded by");
  plat::text_color(kWhite);
  plat::text_write(" MELB");
  plat::text_color(kRed);
  plat::text_write(" &");
  plat::text_color(kWhite);
  plat::text_write(" QAN");
  plat::text_color(kRed);
  plat::text_write(". ");
  plat::text_write("\n\n\rGreets to every one we know, you know who you are... ");
  plat::text_write("\n\n");
}

// Ends on Escape down, or right after the first step of either half of the song has sounded.
void final_wait() {
  plat::mark(plat::kStageWait);
  for (;;) {
    if (plat::inp(plat::kKeyboardPort) == kEscapeDown) return;
    const uint16_t pos = sngcnt.load();
    if (pos == kFirstHalfStarted) return;
    if (pos == kSecondHalfStarted) return;
    plat::idle();
  }
}

}  // namespace

void reset_state() {
  reset_scenes();
  reset_render();
  reset_musik2();
  reset_dbuffer();
  reset_rtl();
}

void main() {
  setup();
  initdb();
  graph_on();  // again: the palette of setup gives way to the default one
  if (runopts.picture) part1();
  if (runopts.song != nullptr) {
    loadsong(runopts.song, runopts.song_bytes);
  } else {
    makesong();
  }
  playsong();
  if (runopts.object) part2();
  graph_off();
  credits();
  plat::text_cursor(kCursorHidden);
  final_wait();
  stopsong();
  end();
  plat::text_cursor(kCursorNormal);
}

}  // namespace demo
