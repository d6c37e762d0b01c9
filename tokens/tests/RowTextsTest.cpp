#include "tokens/RowTexts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace zorv::tokens {
namespace {

// Texts of a few families that share long beginnings, put by several
// writers at once over many blocks, read back as they were put; the texts
// of a writer that left them in the middle of a family too.
TEST(RowTexts, GivesBackEveryTextAsPut) {
  constexpr std::size_t kRows = 40000;
  auto textOf = [](std::size_t row) {
    switch (row % 7) {
      case 0:
        return std::string();
      case 1:
        return std::string(300, 'z');  // cut to the longest text held
      case 2:
        return "Short " + std::to_string(row);
      default:
        return std::string(60 + row % 5, static_cast<char>('a' + row / 5000)) + std::to_string(row);
    }
  };
  RowTexts texts(kRows + 1);
  constexpr unsigned kWriters = 4;
  std::vector<std::thread> writers;
  for (unsigned w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      RowTexts::Writer writer(texts, nullptr);
      for (std::size_t row = w; row < kRows; row += kWriters)
        writer.Put(row, textOf(row));
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  std::string buffer;
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::string expected = textOf(row).substr(0, RowTexts::kLongestText);
    ASSERT_EQ(texts.Text(row, buffer), expected) << row;
    const HeldText held = texts.Held(row);
    ASSERT_EQ(held.Size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); i += 13)
      ASSERT_EQ(held[i], static_cast<unsigned char>(expected[i]));
  }
  // A row no writer put has the empty text.
  EXPECT_EQ(texts.Text(kRows, buffer), "");
}

TEST(RowTexts, PutsTextsThroughTheMapGiven) {
  std::array<unsigned char, 256> upper{};
  for (int c = 0; c < 256; ++c)
    upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  RowTexts texts(2);
  RowTexts::Writer writer(texts, upper.data());
  writer.Put(0, "Both rows begin alike, then: one");
  writer.Put(1, "both rows BEGIN alike, then: two");
  std::string buffer;
  EXPECT_EQ(texts.Text(0, buffer), "BOTH ROWS BEGIN ALIKE, THEN: ONE");
  EXPECT_EQ(texts.Text(1, buffer), "BOTH ROWS BEGIN ALIKE, THEN: TWO");
}

}  // namespace
}  // namespace zorv::tokens
