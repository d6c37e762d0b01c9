/*
 * Each Writer appends to a block of its own, so Put needs the lock only when takeBlock adds a
 * block. Growing blocks_ moves the pointers but not the blocks, which keeps a writer's pointers
 * valid. Reading takes no lock, so it has to wait until the writers are done.
 */
#include "tokens/RowTexts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zorv::tokens {

RowTexts::RowTexts(std::size_t rows) : places_(rows, 0) {
  // Place 0, where every row starts: the empty text.
  blocks_.emplace_back(new unsigned char[kWholeHeader]{0, 0});
}

std::uint32_t RowTexts::takeBlock(unsigned char*& first) {
  const std::lock_guard<std::mutex> lock(blocksTaken_);
  // A place has 32 bits, 18 of them within the block, so 16384 blocks are the most it can number.
  if (blocks_.size() > (std::uint32_t{0xFFFFFFFF} >> kBlockBits))
    throw std::length_error("too many texts to hold");
  blocks_.emplace_back(new unsigned char[kBlockBytes]);
  first = blocks_.back().get();
  return static_cast<std::uint32_t>(blocks_.size() - 1) << kBlockBits;
}

void RowTexts::Writer::Put(std::size_t row, std::string_view text) {
  const std::size_t length = std::min(text.size(), kLongestText);
  // Room for the text held whole, which is more than it takes sharing.
  if (static_cast<std::size_t>(end_ - at_) < kWholeHeader + length) {
    placeOfAt_ = texts_.takeBlock(at_);
    end_ = at_ + kBlockBytes;
  }
  unsigned char* bytes = at_ + kWholeHeader;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    bytes[i] = map_ != nullptr ? map_[c] : c;
  }
  std::size_t shared = 0;
  const std::size_t mostShared = std::min(length, wholeLength_);
  while (shared < mostShared && bytes[shared] == whole_[shared])
    ++shared;
  texts_.places_[row] = placeOfAt_;
  std::size_t held;
  // A text of 30 bytes sharing 24 takes 6 + 6 bytes instead of 32. The header overwrites only
  // shared bytes, and memmove is needed because the rest may overlap its new place.
  if (shared >= kWorthSharing) {
    at_[0] = static_cast<unsigned char>(shared);
    at_[1] = static_cast<unsigned char>(length - shared);
    std::memcpy(at_ + 2, &placeOfWhole_, sizeof placeOfWhole_);
    std::memmove(at_ + kSharingHeader, bytes + shared, length - shared);
    held = kSharingHeader + length - shared;
  } else {
    at_[0] = 0;
    at_[1] = static_cast<unsigned char>(length);
    whole_ = bytes;
    wholeLength_ = length;
    placeOfWhole_ = placeOfAt_;
    held = kWholeHeader + length;
  }
  at_ += held;
  placeOfAt_ += static_cast<std::uint32_t>(held);
}

std::string_view RowTexts::Text(std::size_t row, std::string& buffer) const {
  const HeldText held = Held(row);
  const auto* first = reinterpret_cast<const char*>(held.first);
  if (held.secondLength == 0)
    return {first, held.firstLength};
  buffer.assign(first, held.firstLength);
  buffer.append(reinterpret_cast<const char*>(held.second), held.secondLength);
  return buffer;
}

}  // namespace zorv::tokens
