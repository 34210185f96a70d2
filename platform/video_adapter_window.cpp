// The guarded window: 64 KB at A000h and not a byte more, for tests and sanitizer builds.
//
// The programs' window is a view into video memory, so a store that runs past its end lands
// in the next block, where no test can tell it from a correct store (on real hardware it
// wraps within the window or is lost). The guarded window is a buffer of its own, mapped
// between two pages that may not be touched: a store or load one byte before or after the
// window faults at the instruction that made it. The buffer is filled from video memory the
// first time the program reaches the window at a place, and stored back when the window
// moves or when someone looks at video memory directly, so video memory reads the same as
// with the view.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios.h"
#include "platform/video_adapter_state.h"

namespace vorn::pc {
namespace {

size_t PageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? size_t(page) : 4096;
}

}  // namespace

GuardedWindow::GuardedWindow() : guard_bytes_(PageBytes()) {
  mapping_bytes_ = guard_bytes_ + kWindowBytes + guard_bytes_;
  void* mapping =
      mmap(nullptr, mapping_bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    std::perror("guarded video window");
    std::abort();
  }
  mapping_ = static_cast<uint8_t*>(mapping);
  if (mprotect(mapping_ + guard_bytes_, kWindowBytes, PROT_READ | PROT_WRITE) != 0) {
    std::perror("guarded video window");
    std::abort();
  }
}

GuardedWindow::~GuardedWindow() { munmap(mapping_, mapping_bytes_); }

uint8_t* GuardedWindow::bytes() { return mapping_ + guard_bytes_; }

uint8_t* FilledGuardedWindow(VideoAdapter::State& s) {
  if (!s.guarded_filled) {
    std::memcpy(s.guarded->bytes(), s.window, kWindowBytes);
    s.guarded_filled = true;
  }
  return s.guarded->bytes();
}

void StoreGuardedWindow(VideoAdapter::State& s) {
  if (s.guarded && s.guarded_filled) std::memcpy(s.window, s.guarded->bytes(), kWindowBytes);
}

void ReleaseGuardedWindow(VideoAdapter::State& s) {
  StoreGuardedWindow(s);
  s.guarded_filled = false;
  detail::ForgetVideoWindow();
}

}  // namespace vorn::pc
