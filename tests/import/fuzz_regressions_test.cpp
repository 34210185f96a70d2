// Every input the fuzzers found a fault with (fuzz/regressions/<reader>/), and every seed of
// their corpus (fuzz/corpus/<reader>/), loaded the way the fuzz target loads it: the load
// must end in order, with its file closed and, after a refusal, the text screen back and the
// failure status; a seed must also end the way its name says. Under the sanitizer build the
// same run shows any bad memory access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_load.h"
#include "import/loader.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

struct Reader {
  const char* folder;    // fuzz/corpus/<folder>, fuzz/regressions/<folder>
  const char* dos_name;  // the name the fuzz target gives the file
  fuzz::Entry entry;
  bool keeps_key;        // leaves TransparentColour as it found it
};

const Reader kReaders[] = {
    {"bmp", "C:\\FUZZ.BMP", LoadImage, true},
    {"ico", "C:\\FUZZ.ICO", LoadImage, true},
    {"pcx", "C:\\FUZZ.PCX", LoadPcx, true},
    {"gif", "C:\\FUZZ.GIF", LoadGif, false},
};

struct Input {
  const Reader* reader;
  fs::path path;
};

fs::path FuzzFolder() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz"; }

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (const Reader& reader : kReaders) {
    for (const char* kind : {"regressions", "corpus"}) {
      const fs::path folder = FuzzFolder() / kind / reader.folder;
      if (!fs::is_directory(folder)) continue;
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) inputs.push_back({&reader, file});
    }
  }
  return inputs;
}

std::string InputName(const ::testing::TestParamInfo<Input>& info) {
  std::string name = std::string(info.param.reader->folder) + "_" +
                     info.param.path.parent_path().parent_path().filename().string() + "_" +
                     info.param.path.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class FuzzInputTest : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzInputTest, LoadsInOrder) {
  std::ifstream in(GetParam().path, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().path;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const Reader& reader = *GetParam().reader;
  const fuzz::Outcome outcome =
      fuzz::LoadFromMemory(bytes.data(), bytes.size(), reader.dos_name, reader.entry);
  EXPECT_EQ(outcome.open_files, 0);
  if (outcome.ended) {
    EXPECT_EQ(outcome.status, pc::kExitFailure);
    EXPECT_EQ(outcome.mode, 0x03);
  } else if (reader.keeps_key) {
    EXPECT_EQ(outcome.key, -1);
  }
  EXPECT_TRUE(fuzz::Orderly(outcome, reader.keeps_key));

  // A seed's name tells how its load ends (fuzz/make_corpus.py).
  const std::string name = GetParam().path.filename().string();
  if (GetParam().path.parent_path().parent_path().filename() == "corpus" &&
      name.rfind("short-", 0) != 0) {
    EXPECT_EQ(outcome.ended, name.rfind("refused-", 0) == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzInputTest, ::testing::ValuesIn(Inputs()), InputName);

}  // namespace

}  // namespace vorn
