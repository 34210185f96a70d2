// The machine: the devices of one emulated PC, the current machine, and the BIOS entry
// points of bios.h that forward to the current machine's devices.
#include "platform/machine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/process_state.h"
#include "platform/safe_point.h"

namespace vorn::pc {
namespace {

// Ties the devices of one emulated PC together and routes BIOS calls to whichever machine is
// current. Install scopes swap the process-wide pointer below and put the previous one back, so
// nested scopes must end in reverse order. Each swap also forgets the cached video window, which
// belongs to the machine it was found on. Frames go from the adapter's state through Snapshot to
// the attached frontend, and the waits use PublishForWait to send changed text.
std::atomic<Machine*> current_machine{nullptr};

}  // namespace

struct Machine::Impl {
  explicit Impl(const MachineConfig& config) : video(config.adapter) {}
  VideoAdapter video;
  MouseDriver mouse;
  KeyboardBuffer keyboard;
  DosFileTable files;
  Frontend* frontend = nullptr;
  // Mutable because the const Snapshot numbers its frames; the first gets serial 1.
  mutable uint64_t frames = 0;
  uint64_t text_published = ~uint64_t(0);  // text screen changes at the last frame given
  InputSeen input_seen;
};

Machine::Machine(const MachineConfig& config) : impl_(std::make_unique<Impl>(config)) {}
Machine::~Machine() = default;

VideoAdapter& Machine::video() { return impl_->video; }
MouseDriver& Machine::mouse() { return impl_->mouse; }
KeyboardBuffer& Machine::keyboard() { return impl_->keyboard; }
DosFileTable& Machine::files() { return impl_->files; }
TextScreen& Machine::text() { return impl_->video.text(); }
void Machine::AttachFrontend(Frontend* frontend) { impl_->frontend = frontend; }
Frontend* Machine::frontend() { return impl_->frontend; }
Machine::InputSeen& Machine::input_seen() { return impl_->input_seen; }

void Machine::Reset() {
  impl_->video.Reset();
  while (impl_->keyboard.Take()) {
  }
  // Emptying the buffer leaves the arrival count as it was, so the records start at the present
  // counts, not at 0; otherwise old input would look new to the next wait.
  impl_->input_seen = {impl_->mouse.events(), impl_->keyboard.arrivals()};
  ResetProcessState();
}

Frame Machine::Snapshot() const {
  const VideoAdapter& video = impl_->video;
  Frame f;
  f.dac = video.dac();
  f.serial = ++impl_->frames;
  const uint16_t mode = video.current_mode();
  if (mode == kModeText40 || mode == kModeText80) {
    const TextScreen& t = video.text();
    f.kind = Frame::Kind::kText;
    f.columns = uint16_t(t.columns());
    f.rows = uint16_t(t.rows());
    f.cells = t.cells();
    f.cursor_row = uint16_t(t.cursor_row());
    f.cursor_column = uint16_t(t.cursor_column());
    return f;
  }
  const ModeSpec* entry = video.current_spec();
  if (!entry || entry->bits_per_pixel < 8) return f;  // CGA and planar modes: passing states
  f.kind = Frame::Kind::kGraphics;
  f.width = entry->width;
  f.height = entry->height;
  f.pitch = ScanLineBytes(*entry);
  f.bits_per_pixel = entry->bits_per_pixel;
  const size_t bytes = size_t(f.pitch) * f.height;
  const std::span<const uint8_t> memory = video.memory();
  // Byte offset of the first shown pixel, in 64 bits so that the product cannot wrap. Pixel sizes
  // round up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
  const uint64_t start = uint64_t(video.display_start_y()) * f.pitch +
                         uint64_t(video.display_start_x()) * ((f.bits_per_pixel + 7) / 8);
  // One copy of the page; only what lies past the end of video memory is zero-filled.
  if (start < memory.size()) {
    // With 524288 bytes of memory, a page of 307200 and a start of 307200, 217088 bytes are copied
    // and the resize adds 90112 zeros.
    const size_t n = std::min<uint64_t>(bytes, memory.size() - start);
    f.pixels.assign(memory.begin() + ptrdiff_t(start), memory.begin() + ptrdiff_t(start + n));
  }
  f.pixels.resize(bytes, 0);
  return f;
}

void Machine::Publish() {
  if (!impl_->frontend) return;
  // Noted on every publish, so that PublishForWait does not send the same text again.
  impl_->text_published = text().changes();
  impl_->frontend->Publish(Snapshot());
}

void Machine::PublishForWait() {
  if (!impl_->frontend) return;
  const uint16_t mode = video().current_mode();
  const bool text_mode = mode == kModeText40 || mode == kModeText80;
  if (text_mode && text().changes() != impl_->text_published) {
    // This publish covers the frame that was due; the other attention bits stay set.
    detail::attention.fetch_and(~uint32_t(kFrameDue), std::memory_order_relaxed);
    Publish();
  }
  SafePoint();
}

Machine* CurrentMachine() { return current_machine.load(std::memory_order_acquire); }

Machine& Pc() {
  Machine* m = CurrentMachine();
  if (!m) {
    std::fputs("pc::Pc(): no machine installed\n", stderr);
    std::abort();
  }
  return *m;
}

MachineInstall::MachineInstall(Machine& machine) : previous_(current_machine.exchange(&machine)) {
  detail::ForgetVideoWindow();
}
MachineInstall::~MachineInstall() {
  current_machine.store(previous_);
  detail::ForgetVideoWindow();
}

// machine_ is declared before previous_, so it is fully built before its address becomes current.
MachineScope::MachineScope(const MachineConfig& config)
    : machine_(config), previous_(current_machine.exchange(&machine_)) {
  detail::ForgetVideoWindow();
  ResetProcessState();
}

// This body runs before machine_ is destroyed, so the pointer has already moved off it.
MachineScope::~MachineScope() {
  current_machine.store(previous_);
  detail::ForgetVideoWindow();
}

// bios.h: the program's calls go to the current machine.
void Int10(Registers& r) { Pc().video().Int10(r); }
void Int33(Registers& r) {
  SafePoint();
  Pc().mouse().Int33(r);
}
uint8_t PortIn(uint16_t port) { return Pc().video().PortIn(port); }
void PortOut(uint16_t port, uint8_t value) { Pc().video().PortOut(port, value); }
namespace detail {

uint8_t* video_window = nullptr;

// Looks the window up afresh and caches it; aborts through Pc() when no machine is installed.
uint8_t* FindVideoWindow() {
  video_window = Pc().video().Window();
  return video_window;
}

}  // namespace detail

}  // namespace vorn::pc
