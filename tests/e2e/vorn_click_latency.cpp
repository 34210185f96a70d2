// vorn-click-latency DRIVE_C: measures, in a real window, the time from a click delivered to
// the window to the next picture on screen, for the four clicks that change the picture.
// Prints each in milliseconds and in frames of the display's refresh. Run under a display
// (e.g. Xvfb); it is a measurement, not a test.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_files.h"
#include "host/sdl_frontend.h"
#include "platform/machine.h"
#include "presenter/presenter.h"

using namespace vorn;

namespace {

constexpr int kProbeX = 10, kProbeY = 300;  // background of every slide, far from the buttons

// 0xRRGGBB at the probe point of a 640x480 24-bit bitmap.
uint32_t ProbeOfBitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or short file gives a value with its top byte set. The observer builds only 24-bit
  // colours, so such a picture never matches and the wait for it times out.
  if (b.size() < 54 + 640 * 480 * 3) return 0xFFFFFFFF;
  // The rows are read as stored bottom up after 54 header bytes, and 640 * 3 = 1920 bytes per row
  // needs no padding. Row 300 is thus stored row 179, and the probe starts at byte 54 + 179 * 1920
  // + 30 = 343764, blue first.
  const size_t at = 54 + size_t(479 - kProbeY) * 640 * 3 + kProbeX * 3;
  return uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn-click-latency DRIVE_C\n");
    return 2;
  }
  const std::string drive = argv[1];
  uint32_t probes[5];
  for (size_t i = 0; i < 5; ++i) {
    const std::string_view pic = presenter::kStages[i].picture;
    // Keeps what follows the last backslash. Without one, rfind gives npos, npos + 1 wraps to 0
    // and the whole name stays.
    probes[i] = ProbeOfBitmap(drive + "/VORN/" + std::string(pic.substr(pic.rfind('\\') + 1)));
  }

  pc::MachineScope machine;
  pc::SetDriveFolder('C', drive);
  std::string error;
  auto window = host::SdlFrontend::Open(machine.machine(), "VORN", error);
  if (!window) {
    std::fprintf(stderr, "vorn-click-latency: %s\n", error.c_str());
    return 1;
  }
  int ww = 0, wh = 0;
  window->WindowSize(ww, wh);
  const double scale = ww / 640.0;

  std::mutex lock;
  std::condition_variable shown;
  int picture = -1;
  pc::Clock::time_point shown_at;
  window->SetPresentObserver([&](const pc::Frame& f, pc::Clock::time_point when) {
    // The probe below reads four bytes per pixel, so text frames and other depths are passed over.
    if (f.kind != pc::Frame::Kind::kGraphics || f.bits_per_pixel != 32) return;
    const uint8_t* p = f.pixels.data() + size_t(kProbeY) * f.pitch + kProbeX * 4;
    const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    for (int i = 0; i < 5; ++i) {
      if (rgb != probes[i]) continue;
      std::lock_guard<std::mutex> hold(lock);
      // Only the first frame of a new picture sets the time; repeats of it leave shown_at alone.
      if (i != picture) {
        picture = i;
        shown_at = when;
        shown.notify_all();
      }
    }
  });

  std::vector<double> latencies_ms;
  std::thread clicker([&] {
    auto wait_for = [&](int wanted) {
      std::unique_lock<std::mutex> hold(lock);
      // The predicate is tested before sleeping, so a picture that came up before this call still
      // counts.
      return shown.wait_for(hold, std::chrono::seconds(5), [&] { return picture == wanted; });
    };
    if (!wait_for(0)) return;
    for (int stage = 0; stage < 4; ++stage) {
      const presenter::Stage& s = presenter::kStages[stage];
      // The half aims at the middle of the centre pixel: edges 100 and 200 at scale 2 give 301.
      const int wx = int(((s.left + s.right) / 2 + 0.5) * scale);
      const int wy = int(((s.top + s.bottom) / 2 + 0.5) * scale);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Taken before the push, so the delivery of the event is part of the latency.
      const pc::Clock::time_point clicked = pc::Clock::now();
      host::SdlFrontend::PushMouseEvent(wx, wy, true);
      if (!wait_for(stage + 1)) break;
      latencies_ms.push_back(std::chrono::duration<double, std::milli>(shown_at - clicked).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      host::SdlFrontend::PushMouseEvent(wx, wy, false);
    }
    // Reached after a timed-out click as well as after all four.
    window->RequestEnd(0);
  });
  const int status = window->Run([] { presenter::RunPresentation(); });
  // The join must come before latencies_ms is read, as the vector has no lock.
  clicker.join();

  // At 60 Hz a frame is 16.67 ms, so 25 ms prints as 1.50 frames.
  const double frame_ms = 1000.0 / window->RefreshHz();
  double worst = 0;
  for (size_t i = 0; i < latencies_ms.size(); ++i) {
    std::printf("click %zu -> picture %zu: %.2f ms = %.2f frames\n", i + 1, i + 2,
                latencies_ms[i], latencies_ms[i] / frame_ms);
    if (latencies_ms[i] > worst) worst = latencies_ms[i];
  }
  std::printf("refresh %.0f Hz; worst %.2f ms = %.2f frames; program status %d\n",
              1000.0 / frame_ms, worst, worst / frame_ms, status);
  return latencies_ms.size() == 4 ? 0 : 1;
}
