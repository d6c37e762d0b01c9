#include "tokens/RowTexts.h"

#include <algorithm>
#include <stdexcept>

namespace zorv::tokens {

RowTexts::RowTexts(std::size_t rows) : places_(rows, 0) {
  // Place 0, where every row starts: the empty text.
  blocks_.emplace_back(new unsigned char[1]{0});
}

std::uint32_t RowTexts::takeBlock(unsigned char*& first) {
  const std::lock_guard<std::mutex> lock(blocksTaken_);
  if (blocks_.size() > (std::uint32_t{0xFFFFFFFF} >> kBlockBits))
    throw std::length_error("too many texts to hold");
  blocks_.emplace_back(new unsigned char[kBlockBytes]);
  first = blocks_.back().get();
  return static_cast<std::uint32_t>(blocks_.size() - 1) << kBlockBits;
}

void RowTexts::Writer::Put(std::size_t row, std::string_view text) {
  const std::size_t length = std::min(text.size(), kLongestText);
  if (static_cast<std::size_t>(end_ - at_) < length + 1) {
    placeOfAt_ = texts_.takeBlock(at_);
    end_ = at_ + kBlockBytes;
  }
  texts_.places_[row] = placeOfAt_;
  *at_++ = static_cast<unsigned char>(length);
  if (map_ != nullptr) {
    for (std::size_t i = 0; i < length; ++i)
      *at_++ = map_[static_cast<unsigned char>(text[i])];
  } else {
    std::copy_n(text.data(), length, at_);
    at_ += length;
  }
  placeOfAt_ += static_cast<std::uint32_t>(length + 1);
}

}  // namespace zorv::tokens
