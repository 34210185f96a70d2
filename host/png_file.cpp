// PNG files: written with our encoder (png_encoding.h), their text chunks read with libpng.
#include "host/png_file.h"

#include "host/png_encoding.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace vorn::host {
namespace {

// What libpng's read callbacks saw: its complaint, kept instead of printed.
struct WriteState {
  std::FILE* file = nullptr;
  std::string complaint;
};

// libpng's errors end in the longjmp below, with the text kept instead of printed.
[[noreturn]] void KeepError(png_structp png, png_const_charp message) {
  // The pointer is the one given to png_create_read_struct, here the WriteState local to
  // ReadPngText.
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  if (state) state->complaint = message;
  // A libpng error callback must not return. The jump runs no destructors, so no object that needs
  // one may be live between here and the setjmp in ReadTexts.
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

bool WriteRows(std::FILE* file, std::span<const uint32_t> xrgb, int width, int height,
               std::span<const PngText> texts, std::string& error, int& error_number) {
  error_number = 0;
  // EncodePng returns an empty vector both for a bad size and for lack of memory. Ruling out the
  // size first lets the empty result below mean memory alone.
  if (width <= 0 || height <= 0 || xrgb.size() < size_t(width) * size_t(height)) {
    error = "no picture to write";
    return false;
  }
  const std::vector<uint8_t> bytes = EncodePng(xrgb, width, height, texts);
  if (bytes.empty()) {
    error = "out of memory";
    return false;
  }
  // The flush brings out errors for bytes still in the stdio buffer, such as a full disk, while
  // they can still be reported.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    error_number = errno;
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

// The texts before the pixels, on a read struct whose errors land in the longjmp here.
bool ReadTexts(png_structp png, png_infop info, std::FILE* file, size_t signature_bytes,
               png_textp& texts, int& count) {
  // This must come before the calls below, since an error in any of them lands here. The caller
  // keeps ownership of both structs and destroys them on either result.
  if (setjmp(png_jmpbuf(png))) return false;
  // Only the chunks before the pixels are read, and none may be large.
  png_set_chunk_malloc_max(png, 64 * 1024);
  png_init_io(png, file);
  // The caller has already taken the signature from the file, so libpng must expect the chunk that
  // follows it.
  png_set_sig_bytes(png, int(signature_bytes));
  png_read_info(png, info);
  // The array belongs to `info` and lasts only until the read struct is destroyed.
  count = png_get_text(png, info, &texts, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, std::span<const uint32_t> xrgb, int width,
              int height, std::string& error) {
  // Checked before fopen, whose "wb" mode would empty an existing file even when there is nothing
  // to write.
  if (width <= 0 || height <= 0 || xrgb.size() < size_t(width) * size_t(height)) {
    error = "no picture to write";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  int error_number = 0;
  return WriteRows(file.get(), xrgb, width, height, {}, error, error_number);
}

bool WritePng(std::FILE* file, const pc::Frame& frame, std::span<const PngText> texts,
              std::string& error, int& error_number) {
  return WriteRows(file, pc::ScanOut(frame), pc::FrameWidth(frame), pc::FrameHeight(frame),
                   texts, error, error_number);
}

std::optional<std::string> ReadPngText(std::FILE* file, std::string_view keyword) {
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return std::nullopt;
  }
  WriteState state;
  state.file = file;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, KeepError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One test covers both failures, because `info` is also null when `png` could not be made.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  std::optional<std::string> found;
  png_textp texts = nullptr;
  int count = 0;
  if (ReadTexts(png, info, file, sizeof signature, texts, count)) {
    for (int i = 0; i < count && !found; ++i) {
      // The text is copied out because the destroy call below frees it.
      if (keyword == texts[i].key) found = std::string(texts[i].text, texts[i].text_length);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return found;
}

bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error) {
  const int width = pc::FrameWidth(frame), height = pc::FrameHeight(frame);
  const std::vector<uint32_t> xrgb = pc::ScanOut(frame);
  std::filesystem::path partial = path;
  partial += ".part";
  bool written = WritePng(partial, xrgb, width, height, error);
  std::error_code ec;
  if (written) {
    // The inner WritePng has closed the partial file by now. The name differs only by its suffix,
    // so the rename stays within one folder.
    std::filesystem::rename(partial, path, ec);
    if (ec) {
      written = false;
      error = ec.message();
    }
  }
  if (!written) std::filesystem::remove(partial, ec);
  return written;
}

std::filesystem::path NextScreenshotName(const std::filesystem::path& folder) {
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = folder / ("vorn-" + std::to_string(n) + ".png");
    std::error_code ec;
    // With vorn-1.png and vorn-2.png present this returns vorn-3.png. A failed lookup also reads
    // as not existing, which ends the loop instead of throwing.
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

}  // namespace vorn::host
