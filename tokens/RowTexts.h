#pragma once
// One short text per row of a list, for one pass over all of them (a header
// sort, the names for completion): each text, its length byte first, lies in
// blocks that fill one after another, so that taking more room never copies
// what is held, and a row costs 32 bits beside its text. Several writers, one
// per thread, fill it at once, each its own rows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace zorv::tokens {

class RowTexts {
 public:
  // The longest text a row holds.
  static constexpr std::size_t kLongestText = 255;

  // `rows` rows, each with the empty text until a writer puts its own.
  explicit RowTexts(std::size_t rows);
  RowTexts(const RowTexts&) = delete;
  RowTexts& operator=(const RowTexts&) = delete;

  // Puts texts, each through `map` when given (a table of 256 bytes); texts
  // longer than kLongestText are cut. One writer belongs to one thread.
  class Writer {
   public:
    Writer(RowTexts& texts, const unsigned char* map) : texts_(texts), map_(map) {}
    void Put(std::size_t row, std::string_view text);

   private:
    RowTexts& texts_;
    const unsigned char* map_;
    unsigned char* at_ = nullptr;
    unsigned char* end_ = nullptr;
    std::uint32_t placeOfAt_ = 0;
  };

  std::size_t Size() const { return places_.size(); }
  // A row's text: its length byte, then the text.
  const unsigned char* Held(std::size_t row) const {
    const std::uint32_t place = places_[row];
    return blocks_[place >> kBlockBits].get() + (place & kBlockMask);
  }
  std::string_view Text(std::size_t row) const {
    const unsigned char* held = Held(row);
    return {reinterpret_cast<const char*>(held + 1), held[0]};
  }

 private:
  static constexpr unsigned kBlockBits = 18;
  static constexpr std::uint32_t kBlockMask = (std::uint32_t{1} << kBlockBits) - 1;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;
  // A new block for a writer; returns the place of its first byte.
  std::uint32_t takeBlock(unsigned char*& first);

  std::vector<std::uint32_t> places_;
  std::mutex blocksTaken_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

}  // namespace zorv::tokens
