// DOS file services: open (read-only), position, block read, length, close.
//
//   open    lowest free file number 1..20; an existing file is opened read-only and read on
//           demand through a window of its bytes (host_file.h), never held whole; a name
//           that does not exist in an existing folder opens as an empty file and nothing is
//           created; no such folder, a folder, a file of 4 GiB or more, or no free number:
//           kFailed
//   seek    absolute position from 0 (may lie beyond the end)
//   read    up to the buffer's size from the position; bytes past the end leave the buffer
//           as it was; the position moves by the count read
//
// Names: "C:\VORN\VORN.BMP", "c:/vorn/vorn.bmp" and "C:VORN\vorn.bmp" are the same file. A
// drive letter maps to a host folder: C: to `drive_c` beside the executable unless
// SetDriveFolder gave another; other letters only when set. `\` and `/` both separate, "."
// stays, ".." goes up but never above the drive's root, and each component is matched
// against the host folder's entries without regard to case. A name without a drive is taken
// from the current directory of the host process (which then acts as the root for "..");
// one that starts with a separator is taken from the root of drive C:.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/dos_file_table.h"
#include "platform/dos_files.h"
#include "platform/frontend.h"
#include "platform/host_file.h"
#include "platform/machine.h"
#include "platform/safe_point.h"

namespace vorn::pc {

namespace fs = std::filesystem;

struct DosFileTable::State {
  // A memory file (or the empty file of a missing name), or a host file.
  struct OpenFile {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::unique_ptr<HostFile> host;
    uint32_t position = 0;

    uint32_t length() const { return host ? host->length() : uint32_t(bytes->size()); }
  };
  std::map<char, fs::path> drives;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> memory_files;
  std::map<std::string, int> descriptor_files;
  std::array<std::optional<OpenFile>, kMaxOpenFiles> open;

  OpenFile* Find(int16_t file) {
    if (file < 1 || file > kMaxOpenFiles) return nullptr;
    auto& slot = open[size_t(file - 1)];
    return slot ? &*slot : nullptr;
  }
};

DosFileTable::DosFileTable() : state_(std::make_unique<State>()) {}
DosFileTable::~DosFileTable() = default;
int DosFileTable::open_count() const {
  return int(std::count_if(state_->open.begin(), state_->open.end(),
                           [](const auto& f) { return f.has_value(); }));
}

namespace {

// DOS names know case only for A-Z.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Upper(x) == Upper(y);
         });
}

// A DOS name taken apart: drive letter (0: none), rooted or not, and the components that
// remain after "." and ".." are applied.
struct DosName {
  char drive = 0;
  bool rooted = false;
  std::vector<std::string> parts;
};

DosName Parse(std::string_view name) {
  DosName n;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    n.drive = Upper(name[0]);
    name.remove_prefix(2);
  }
  n.rooted = !name.empty() && (name[0] == '\\' || name[0] == '/');
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    if (part == "..") {
      if (!n.parts.empty()) n.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      n.parts.emplace_back(part);
    }
    i = j + 1;
  }
  return n;
}

// The key of a memory file: the name's drive (C: when rooted without one) and components,
// upper case.
std::string MemoryKey(std::string_view dos_name) {
  DosName n = Parse(dos_name);
  std::string key;
  if (n.drive) {
    key = std::string(1, n.drive) + ":\\";
  } else if (n.rooted) {
    key = "C:\\";
  }
  for (size_t i = 0; i < n.parts.size(); ++i) {
    if (i) key += '\\';
    for (char c : n.parts[i]) key += Upper(c);
  }
  return key;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

fs::path DriveRoot(const DosFileTable::State& s, char drive) {
  auto it = s.drives.find(drive);
  if (it != s.drives.end()) return it->second;
  if (drive == 'C') {
    static const fs::path beside_executable = [] {
      fs::path folder = ExecutableFolder();
      return folder.empty() ? folder : folder / "drive_c";
    }();
    return beside_executable;
  }
  return {};
}

// The entry of `folder` whose name equals `part` without regard to case (the exact name
// first), or `part` itself when there is none.
fs::path MatchEntry(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  fs::path exact = folder / part;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameIgnoringCase(it->path().filename().string(), part)) return it->path();
  }
  return exact;
}

fs::path MapName(const DosFileTable::State& s, std::string_view dos_name) {
  DosName n = Parse(dos_name);
  fs::path root;
  if (n.drive || n.rooted) {
    root = DriveRoot(s, n.drive ? n.drive : 'C');
  } else {
    std::error_code ec;
    root = fs::current_path(ec);
  }
  if (root.empty()) return {};
  fs::path p = root;
  for (const std::string& part : n.parts) p = MatchEntry(p, part);
  return p;
}

DosFileTable::State& Files() { return Pc().files().state(); }

}  // namespace

fs::path HostPath(std::string_view dos_name) { return MapName(Files(), dos_name); }

void SetDriveFolder(char drive, const fs::path& folder) { Files().drives[Upper(drive)] = folder; }

void AddMemoryFile(std::string_view dos_name, std::vector<uint8_t> bytes) {
  Files().memory_files[MemoryKey(dos_name)] =
      std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void AddDescriptorFile(std::string_view dos_name, int descriptor) {
  Files().descriptor_files[MemoryKey(dos_name)] = descriptor;
}

void ForgetDescriptorFile(std::string_view dos_name) {
  Files().descriptor_files.erase(MemoryKey(dos_name));
}

DosOpenResult DosOpen(std::string_view dos_name) {
  SafePoint();
  DosFileTable::State& s = Files();
  auto free_slot = std::find_if(s.open.begin(), s.open.end(),
                                [](const auto& f) { return !f.has_value(); });
  if (free_slot == s.open.end()) return {DosOpenStatus::kFailed, 0};
  const int16_t number = int16_t(free_slot - s.open.begin() + 1);

  if (auto it = s.memory_files.find(MemoryKey(dos_name)); it != s.memory_files.end()) {
    *free_slot = DosFileTable::State::OpenFile{it->second, nullptr, 0};
    return {DosOpenStatus::kOpened, number};
  }
  if (auto it = s.descriptor_files.find(MemoryKey(dos_name)); it != s.descriptor_files.end()) {
    std::unique_ptr<HostFile> host;
    if (HostFile::Adopt(it->second, host) != HostFile::OpenResult::kOpened) {
      return {DosOpenStatus::kFailed, 0};
    }
    *free_slot = DosFileTable::State::OpenFile{nullptr, std::move(host), 0};
    return {DosOpenStatus::kOpened, number};
  }

  const fs::path path = MapName(s, dos_name);
  if (path.empty()) return {DosOpenStatus::kFailed, 0};
  if (Frontend* frontend = Pc().frontend()) frontend->AwaitFile(path);
  std::unique_ptr<HostFile> host;
  switch (HostFile::Open(path, host)) {
    case HostFile::OpenResult::kOpened:
      *free_slot = DosFileTable::State::OpenFile{nullptr, std::move(host), 0};
      return {DosOpenStatus::kOpened, number};
    case HostFile::OpenResult::kFailed:
      return {DosOpenStatus::kFailed, 0};
    case HostFile::OpenResult::kMissing:
      break;
  }
  std::error_code ec;
  if (!fs::is_directory(path.parent_path(), ec)) return {DosOpenStatus::kFailed, 0};
  *free_slot = DosFileTable::State::OpenFile{
      std::make_shared<const std::vector<uint8_t>>(), nullptr, 0};
  return {DosOpenStatus::kMissing, number};
}

void DosSeek(int16_t file, uint32_t offset) {
  if (auto* f = Files().Find(file)) f->position = offset;
}

uint32_t DosTell(int16_t file) {
  auto* f = Files().Find(file);
  return f ? f->position : 0;
}

uint32_t DosRead(int16_t file, std::span<uint8_t> buffer) {
  SafePoint();
  auto* f = Files().Find(file);
  if (!f) return 0;
  uint32_t n = 0;
  if (f->host) {
    n = f->host->Read(f->position, buffer);
  } else if (f->position < f->bytes->size()) {
    n = uint32_t(std::min<size_t>(buffer.size(), f->bytes->size() - f->position));
    std::memcpy(buffer.data(), f->bytes->data() + f->position, n);
  }
  f->position += n;
  return n;
}

std::span<const uint8_t> DosView(int16_t file, uint32_t offset, uint32_t count) {
  SafePoint();
  auto* f = Files().Find(file);
  if (!f || f->host || offset > f->bytes->size() || count > f->bytes->size() - offset) return {};
  return std::span<const uint8_t>(*f->bytes).subspan(offset, count);
}

uint32_t DosLength(int16_t file) {
  auto* f = Files().Find(file);
  return f ? f->length() : 0;
}

void DosClose(int16_t file) {
  DosFileTable::State& s = Files();
  if (s.Find(file)) s.open[size_t(file - 1)].reset();
}

}  // namespace vorn::pc
