// File names are data: control bytes in them are shown escaped on the terminal, a report's
// fields never split whatever a name holds, and no field starts a spreadsheet formula.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/vorn_render_run.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// The rows of a CSV text: fields split at commas outside quotes, quotes doubled inside them.
std::vector<Row> ReadCsv(const std::string& text) {
  std::vector<Row> rows(1, Row(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back() == Row(1)) rows.pop_back();
  return rows;
}

// Whether `text` holds a control byte other than the line breaks that end its lines.
bool HasControlBytes(const std::string& text) {
  for (char c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

using VornRenderNamesTest = VornRenderTest;

TEST_F(VornRenderNamesTest, HostileNamesAreShownEscapedAndReportedWhole) {
  fs::create_directories(folder_ / "pics");
  const std::vector<uint8_t> bad = {'X', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Write("pics/E\x1b[2JSC.BMP", bad);
  Write("pics/NEW\nLINE.BMP", bad);
  Write("=1+1.BMP", bmp_test::RedBlueBitmap());
  const std::string unknown =
      "Unknown type. (the file starts with \"XX\", where a bitmap starts with \"BM\")";

  const ToolRun run = Render("-j 1 --report report.csv --out out pics '=1+1.BMP'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "3 files: 1 drawn, 0 nothing drawn, 2 refused\n");
  EXPECT_EQ(run.err, "vorn-render: pics/E\\x1b[2JSC.BMP: " + unknown + "\n" +
                         "vorn-render: pics/NEW\\x0aLINE.BMP: " + unknown + "\n");
  EXPECT_FALSE(HasControlBytes(run.err));

  // Every row has its four fields; the names are whole, the one that would be a formula
  // starts with a '.
  const std::vector<Row> rows = ReadCsv(ReadText(folder_ / "report.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Row{"input", "status", "reason", "output"}));
  EXPECT_EQ(rows[1], (Row{"pics/E\x1b[2JSC.BMP", "refused", unknown, ""}));
  EXPECT_EQ(rows[2], (Row{"pics/NEW\nLINE.BMP", "refused", unknown, ""}));
  EXPECT_EQ(rows[3], (Row{"'=1+1.BMP", "drawn", "", "out/=1+1.BMP.png"}));

  // The single-file form says the same of the same file.
  const ToolRun single = Render("'pics/E\x1b[2JSC.BMP' one.png");
  EXPECT_EQ(single.status, 1);
  EXPECT_EQ(single.err, "vorn-render: pics/E\\x1b[2JSC.BMP: " + unknown + "\n");
  Write("pics/NEW\nLINE.TXT", bad);
  const ToolRun refused = Render("'pics/NEW\nLINE.TXT' one.png");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(FirstLine(refused.err).rfind("vorn-render: pics/NEW\\x0aLINE.TXT: no reader takes", 0), 0u)
      << refused.err;
}

}  // namespace
}  // namespace vorn
