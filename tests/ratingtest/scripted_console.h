// A console that records its screen, and a keyboard that types from a script.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace vorn {

namespace ratingtest_testing {

// An 80x25 text screen as the console operations leave it, and the operations in order.
class RecordingConsole : public pc::ConsoleBackend {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  RecordingConsole() { Blank(); }

  void Clear() override {
    log_.push_back("clear");
    Blank();
  }
  void SelectTextScreen() override { log_.push_back("text screen"); }
  void SelectCgaScreen() override { log_.push_back("cga screen"); }
  void SetTextSize(int columns, int rows) override {
    log_.push_back("size " + std::to_string(columns) + "x" + std::to_string(rows));
  }
  void MoveCursor(int row, int column) override {
    log_.push_back("move " + std::to_string(row) + "," + std::to_string(column));
    row_ = row;
    column_ = column;
  }
  void WriteLine(std::string_view text) override {
    log_.push_back("line \"" + std::string(text) + "\"");
    for (char c : text) {
      if (row_ >= 1 && row_ <= kRows && column_ >= 1 && column_ <= kColumns) {
        rows_[size_t(row_ - 1)][size_t(column_ - 1)] = c;
      }
      ++column_;
    }
    ++row_;
    column_ = 1;
  }

  // Row `row` (from 1) without its trailing blanks.
  std::string Row(int row) const {
    std::string text = rows_[size_t(row - 1)];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Rows 1 to `count`.
  std::vector<std::string> Rows(int count) const {
    std::vector<std::string> rows;
    for (int r = 1; r <= count; ++r) rows.push_back(Row(r));
    return rows;
  }
  // True when nothing is written below row `row`.
  bool BlankBelow(int row) const {
    for (int r = row + 1; r <= kRows; ++r) {
      if (!Row(r).empty()) return false;
    }
    return true;
  }
  int cursor_row() const { return row_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  void Blank() {
    for (std::string& r : rows_) r.assign(kColumns, ' ');
    row_ = 1;
    column_ = 1;
  }

  std::array<std::string, kRows> rows_;
  int row_ = 1, column_ = 1;
  std::vector<std::string> log_;
};

// Thrown when the program waits for a key after the script has ended.
struct ScriptEnded {};

// Types the script: each time the program waits for input, the next batch of keys arrives
// at once (a batch of several keys is typing ahead of the program). The screen as it stood
// at each wait is kept.
class ScriptedKeyboard : public pc::Frontend {
 public:
  ScriptedKeyboard(pc::Machine& machine, const RecordingConsole& console,
                   std::vector<std::vector<pc::Key>> batches)
      : machine_(machine), console_(console), batches_(batches.begin(), batches.end()) {}

  void Publish(pc::Frame) override {}
  void EchoText(std::string_view) override {}
  void WaitForInput(uint64_t, uint64_t, pc::Clock::time_point) override {
    screens_at_waits_.push_back(console_.Rows(4));
    if (batches_.empty()) throw ScriptEnded{};
    for (const pc::Key& key : batches_.front()) machine_.keyboard().Deliver(key);
    batches_.pop_front();
  }

  size_t batches_left() const { return batches_.size(); }
  const std::vector<std::vector<std::string>>& screens_at_waits() const {
    return screens_at_waits_;
  }

 private:
  pc::Machine& machine_;
  const RecordingConsole& console_;
  std::deque<std::vector<pc::Key>> batches_;
  std::vector<std::vector<std::string>> screens_at_waits_;
};

}  // namespace ratingtest_testing

}  // namespace vorn
