#pragma once
// One short text per row of a list, for one pass over all of them (a header
// sort, the names for completion). The texts lie in blocks that fill one
// after another, so that taking more room never copies what is held, and a
// row costs 32 bits beside its text. A text that begins as the last text held
// whole by its writer begins long enough keeps only the place of that text
// and its own end: the descriptions of a family of tokens (alike but for a
// number, say) then take a fraction of their length. Several writers, one per
// thread, fill the texts at once, each its own rows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::tokens {

// A text as held: what it shares with another text, then its own bytes.
struct HeldText {
  const unsigned char* first;
  std::size_t firstLength;
  const unsigned char* second;
  std::size_t secondLength;

  std::size_t Size() const { return firstLength + secondLength; }
  unsigned char operator[](std::size_t i) const {
    return i < firstLength ? first[i] : second[i - firstLength];
  }
  // Where byte `i` lies, and how many bytes follow it there in one piece.
  std::pair<const unsigned char*, std::size_t> From(std::size_t i) const {
    if (i < firstLength)
      return {first + i, firstLength - i};
    return {second + (i - firstLength), secondLength - (i - firstLength)};
  }
};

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
    // The last text this writer held whole, which the next ones may share.
    const unsigned char* whole_ = nullptr;
    std::size_t wholeLength_ = 0;
    std::uint32_t placeOfWhole_ = 0;
  };

  std::size_t Size() const { return places_.size(); }
  HeldText Held(std::size_t row) const {
    const unsigned char* held = at(places_[row]);
    if (held[0] == 0)
      return {held + kWholeHeader, held[1], nullptr, 0};
    std::uint32_t whole = 0;
    std::memcpy(&whole, held + 2, sizeof whole);
    return {at(whole) + kWholeHeader, held[0], held + kSharingHeader, held[1]};
  }
  // A row's text, in `buffer` when it is held in two pieces.
  std::string_view Text(std::size_t row, std::string& buffer) const;

 private:
  static constexpr unsigned kBlockBits = 18;
  static constexpr std::uint32_t kBlockMask = (std::uint32_t{1} << kBlockBits) - 1;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;
  // A text held whole: 0, its length, its bytes. One that shares: how many
  // bytes it shares, the length of the rest, the place of the text held
  // whole it shares them with (4 bytes), the rest.
  static constexpr std::size_t kWholeHeader = 2;
  static constexpr std::size_t kSharingHeader = 6;
  // Sharing fewer bytes saves too little for the detour in every reading.
  static constexpr std::size_t kWorthSharing = 16;

  const unsigned char* at(std::uint32_t place) const {
    return blocks_[place >> kBlockBits].get() + (place & kBlockMask);
  }
  // A new block for a writer; returns the place of its first byte.
  std::uint32_t takeBlock(unsigned char*& first);

  std::vector<std::uint32_t> places_;
  std::mutex blocksTaken_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

}  // namespace zorv::tokens
