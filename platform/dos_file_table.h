// The DOS file table of the machine: open files by number, drive folders, memory files.
// The program reaches it through dos_files.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::pc {

class DosFileTable {
 public:
  static constexpr int kMaxOpenFiles = 20;              // file numbers 1..20

  DosFileTable();
  ~DosFileTable();
  DosFileTable(const DosFileTable&) = delete;
  DosFileTable& operator=(const DosFileTable&) = delete;

  struct State;  // dos_files.cpp
  State& state() { return *state_; }
  int open_count() const;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vorn::pc
