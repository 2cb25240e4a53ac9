// platform: every PC service the demo reaches (video BIOS, ports, timer vector, console, memory, exit).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint16_t kKeyboardPort = 0x60;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kOplAddressPort = 0x388;  // writes: register number; reads: chip status
constexpr uint16_t kOplDataPort = 0x389;

// The video BIOS modes set_video_mode is called with.
constexpr uint8_t kModeGraphics = 0x13;  // 320 by 200 pixels, 256 colours
constexpr uint8_t kModeText = 0x03;      // 80 by 25 colour text

// The stages mark is called with: the two scenes and the final wait.
constexpr const char* kStagePicture = "picture";
constexpr const char* kStageObject = "object";
constexpr const char* kStageWait = "wait";

using Handler = void (*)();

// Called by graph_on and graph_off: the BIOS mode set (kModeGraphics, kModeText); clears the screen.
void set_video_mode(uint8_t mode);
// The 64 KiB frame memory window at segment A000h; valid for the whole run.
uint8_t* frame_memory();
// Called for every port write: colour registers (3C8h, 3C9h) and the OPL2 chip (388h, 389h).
void outp(uint16_t port, uint8_t value);
// Called for every port read: the keyboard data port (60h) and the OPL2 status port (388h).
uint8_t inp(uint16_t port);
// Called by showpage once a frame is on the screen: the platform shows it and lets time pass.
void frame_shown();
// Called by each scene frame before it draws, and by showpage: false when nothing the frame draws
// will be seen (a run played again unshown up to a later stage); the frame then keeps its course
// (its count, its keyboard poll, its geometry) but need not draw.
bool frame_seen();
// Called when a scene (kStagePicture, kStageObject) or the final wait (kStageWait) begins.
void mark(const char* stage);
// Called by the final wait between two polls: yields until time has moved on.
void idle();
// Called by playsong and stopsong: read and replace the handler of the timer interrupt (vector 8).
Handler get_timer_vector();
void set_timer_vector(Handler handler);
// Called by the timer handler around a song step: the processor's interrupt flag.
void disable_interrupts();
void enable_interrupts();
// Called for the credits: text colour (0 to 15), a string at the cursor, the cursor shape (0 hidden, 2 normal).
void text_color(uint8_t color);
void text_write(const char* s);
void text_cursor(uint8_t shape);
// Called by setup and initdb: a memory block of up to 65536 bytes, or nullptr when none is left.
void* mem_alloc(std::size_t bytes);
void mem_free(void* block);
// Called for the out-of-memory message: standard output, unbuffered.
void stdout_write(const char* s);
// Called to end the process with a status; does not return.
[[noreturn]] void exit_process(int status);
// Called once by the picture scene: the calendar time in seconds.
uint32_t calendar_time();

}  // namespace plat
