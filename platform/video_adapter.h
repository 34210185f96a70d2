// The emulated display hardware: a VBE adapter with its mode table and video memory, the
// VGA DAC and input status register, the BIOS fonts, the text screen.
//
// The mouse driver, the keyboard buffer and the DOS file table live beside it in the machine
// (mouse_driver.h, keyboard_buffer.h, dos_file_table.h).
//
// The program reaches all of this through bios.h, console.h, keyboard.h and dos_files.h;
// the methods here are for the host frontends and for tests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bios.h"
#include "keyboard_buffer.h"
#include "mouse_driver.h"
#include "text_screen.h"

namespace vorn::pc {

// One entry of the adapter's mode table, as 4F01h describes it.
struct ModeSpec {
  uint16_t number = 0;
  uint16_t width = 0, height = 0;
  uint8_t bits_per_pixel = 0;    // 4, 8, 15, 16, 24, 32 (BitsPerPixel as reported)
  uint8_t memory_model = 0;      // 3 planar, 4 packed pixel, 6 direct colour
  uint8_t red_mask = 0, green_mask = 0, blue_mask = 0;
  uint16_t bytes_per_scan_line = 0;  // 0: width x bytes per pixel (4-bit planar: width / 8)
};

// The standard table: VESA 0x100..0x11B, then 0x120 up for every other resolution of the
// 21 setters and for 32-bit modes, so each setter finds a mode in all five depths.
std::vector<ModeSpec> StandardModeTable();

// Bytes of one scan line of a mode: its own BytesPerScanLine, or the one its geometry gives.
uint16_t ScanLineBytes(const ModeSpec& mode);

#ifdef VORN_GUARDED_WINDOW
inline constexpr bool kGuardedWindowByDefault = true;
#else
inline constexpr bool kGuardedWindowByDefault = false;
#endif

struct AdapterConfig {
  bool has_vbe = true;                      // without VBE, 4F00h leaves the buffer alone
  uint32_t memory_bytes = 16u << 20;
  uint16_t granularity_kb = 64;             // WinGranularity of every mode
  // A000h as 64 KB of its own between two untouchable pages instead of a view of video
  // memory: a store past the window's end faults where it is made instead of landing in the
  // next block. Costs a copy of the window at every move; for tests and sanitizer builds
  // (where it is the default), never for the programs.
  bool guarded_window = kGuardedWindowByDefault;
  std::optional<std::vector<ModeSpec>> modes;  // replaces the standard table
};

// Video modes the adapter knows outside the VBE table (INT 10h AH=00h).
enum VgaMode : uint16_t {
  kModeText40 = 0x01,   // 40x25 text
  kModeText80 = 0x03,   // 80x25 text
  kModeCga320 = 0x04,   // 320x200 four colours
  kModePlanar640 = 0x12,  // 640x480 sixteen colours, planar
  kModeVga320 = 0x13,   // 320x200 256 colours, linear at A000h
};

class VideoAdapter {
 public:
  explicit VideoAdapter(const AdapterConfig& config);
  ~VideoAdapter();
  VideoAdapter(const VideoAdapter&) = delete;
  VideoAdapter& operator=(const VideoAdapter&) = delete;

  // Back to the state at power-on (80x25 text, video memory clear, both windows at 0, the
  // default DAC), keeping the memory it has.
  void Reset();

  // BIOS and port entry points (bios.h forwards here).
  void Int10(Registers& r);
  uint8_t PortIn(uint16_t port);
  void PortOut(uint16_t port, uint8_t value);
  uint8_t* Window();

  // For frontends and tests.
  std::span<uint8_t> memory();                 // all of video memory
  std::span<const uint8_t> memory() const;
  uint16_t current_mode() const;               // 0x03 text, 0x04 CGA, 0x12, 0x13 or VBE number
  const ModeSpec* current_spec() const;        // null in text and VGA modes other than 13h
  uint16_t window_position(int window) const;  // in WinGranularity units
  uint32_t window_calls() const;               // 4F05h calls so far
  uint16_t display_start_x() const;
  uint16_t display_start_y() const;
  std::array<uint8_t, 768> dac() const;        // 6-bit components
  const uint8_t* font(int height) const;       // 8, 14 or 16: 256 glyphs of that height
  const std::vector<ModeSpec>& modes() const;  // the modes 4F01h describes
  TextScreen& text();
  const TextScreen& text() const;

  // The clock that drives the input status register's retrace bit (the steady clock unless
  // a test sets another).
  void set_retrace_clock(std::function<std::chrono::nanoseconds()> now);

  struct State;  // video_adapter_state.h, for the adapter's own files

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vorn::pc
