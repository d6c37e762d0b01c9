#include "tokens/FoldedTextSort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <utility>

#include "common/Latin1.h"
#include "tokens/WorkInParts.h"

namespace zorv::tokens {

const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<char, 256> bytes{};
    for (int c = 0; c < 256; ++c)
      bytes[c] = static_cast<char>(c);
    auto compare = [](char a, char b) {
      return CompareNoCase(std::string_view(&a, 1), std::string_view(&b, 1));
    };
    std::stable_sort(bytes.begin(), bytes.end(), [&](char a, char b) { return compare(a, b) < 0; });
    std::array<unsigned char, 256> folded{};
    unsigned char place = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0 && compare(bytes[i - 1], bytes[i]) != 0)
        ++place;
      folded[static_cast<unsigned char>(bytes[i])] = place;
    }
    return folded;
  }();
  return table;
}

namespace {

// A most-significant-first radix sort of row indices by their texts, which
// first skips what a group of rows has in common. A large group is split by
// one byte in place; a group of up to kKeyedRows is sorted by keys of seven
// bytes at a time in scratch space of its own size. The splits do not keep
// the rows of equal texts in index order, so the ranking puts them back.
class TextSort {
 public:
  explicit TextSort(const RowTexts& texts) : texts_(texts) {}

  void Sort(std::uint32_t* rows, std::size_t count) const;
  void Rank(std::vector<std::uint32_t>& rows, std::vector<std::uint32_t>& ranks) const;

 private:
  static constexpr std::size_t kKeyBytes = 7;
  static constexpr std::size_t kInsertionRows = 32;
  static constexpr std::size_t kKeyedRows = 16384;
  // The bucket of a text that ends before the byte split on, and of the
  // bytes after it.
  static constexpr std::size_t kEnded = 0;
  static constexpr std::size_t kBuckets = 257;

  struct Keyed {
    std::uint64_t first;
    std::uint32_t second;
  };
  // One thread's keys and the radix sort's second copy of them.
  struct Scratch {
    std::unique_ptr<Keyed[]> keys;
    std::unique_ptr<Keyed[]> spare;
    std::size_t size = 0;
    void Reserve(std::size_t count) {
      if (count <= size)
        return;
      keys.reset();
      spare.reset();
      keys.reset(new Keyed[count]);
      spare.reset(new Keyed[count]);
      size = count;
    }
  };
  // A stretch of the order still to be sorted from `depth` on.
  struct Group {
    std::uint32_t* rows;
    std::size_t count;
    std::size_t depth;
  };

  std::size_t lengthOf(std::uint32_t row) const { return texts_.Held(row)[0]; }
  const unsigned char* textOf(std::uint32_t row) const { return texts_.Held(row) + 1; }

  // Three-way comparison of two rows' texts from `depth` on.
  int compare(std::uint32_t a, std::uint32_t b, std::size_t depth = 0) const {
    const unsigned char* heldA = texts_.Held(a);
    const unsigned char* heldB = texts_.Held(b);
    const std::size_t la = heldA[0] - depth;
    const std::size_t lb = heldB[0] - depth;
    const int bytes = std::memcmp(heldA + 1 + depth, heldB + 1 + depth, std::min(la, lb));
    if (bytes != 0)
      return bytes;
    return la == lb ? 0 : la < lb ? -1 : 1;
  }

  std::size_t bucketOf(std::uint32_t row, std::size_t depth) const {
    const unsigned char* held = texts_.Held(row);
    return held[0] > depth ? held[1 + depth] + std::size_t{1} : kEnded;
  }

  // `width` bytes from `depth` (zeros past the end), then how many bytes are
  // left from `depth`, counted up to width + 1: equal keys below that are
  // equal texts.
  std::uint64_t key(std::uint32_t row, std::size_t depth, std::size_t width) const {
    const std::size_t left = lengthOf(row) - depth;
    const unsigned char* text = textOf(row) + depth;
    std::uint64_t key = 0;
    const std::size_t take = std::min(left, width);
    for (std::size_t i = 0; i < width; ++i)
      key = (key << 8) | (i < take ? text[i] : 0u);
    return (key << 8) | std::min<std::size_t>(left, width + 1);
  }

  // How many bytes from `depth` all the rows share.
  std::size_t commonPrefix(const std::uint32_t* rows, std::size_t count, std::size_t depth) const {
    std::size_t common = lengthOf(rows[0]) - depth;
    const unsigned char* first = textOf(rows[0]) + depth;
    for (std::size_t i = 1; i < count && common > 0; ++i) {
      const unsigned char* other = textOf(rows[i]) + depth;
      const std::size_t n = std::min<std::size_t>(common, lengthOf(rows[i]) - depth);
      std::size_t same = 0;
      while (same < n && first[same] == other[same])
        ++same;
      common = same;
    }
    return common;
  }

  void insertionSort(std::uint32_t* rows, std::size_t count, std::size_t depth) const {
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint32_t row = rows[i];
      std::size_t j = i;
      for (; j > 0 && compare(rows[j - 1], row, depth) > 0; --j)
        rows[j] = rows[j - 1];
      rows[j] = row;
    }
  }

  // A stable least-significant-first radix sort of the keyed rows, passing
  // only over the bytes in which they differ.
  static void radixSort(Keyed* keyed, Keyed* spare, std::size_t count) {
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t b = 0; b < 8; ++b)
        ++counts[b][(keyed[i].first >> (8 * b)) & 0xFF];
    }
    Keyed* from = keyed;
    Keyed* to = spare;
    for (std::size_t b = 0; b < 8; ++b) {
      std::array<std::size_t, 256>& bucket = counts[b];
      if (*std::max_element(bucket.begin(), bucket.end()) == count)
        continue;
      std::size_t at = 0;
      for (std::size_t& n : bucket)
        at += std::exchange(n, at);
      for (std::size_t i = 0; i < count; ++i)
        to[bucket[(from[i].first >> (8 * b)) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    if (from != keyed)
      std::copy(from, from + count, keyed);
  }

  // Splits a group by the byte after what its rows share, in place, and
  // leaves the parts that need more sorting in `later`.
  void split(const Group& group, std::vector<Group>& later) const {
    std::uint32_t* rows = group.rows;
    const std::size_t depth = group.depth + commonPrefix(rows, group.count, group.depth);
    std::array<std::size_t, kBuckets> next{};
    for (std::size_t i = 0; i < group.count; ++i)
      ++next[bucketOf(rows[i], depth)];
    std::array<std::size_t, kBuckets> end{};
    std::size_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      at += std::exchange(next[b], at);
      end[b] = at;
    }
    for (std::size_t b = 0; b < kBuckets; ++b) {
      while (next[b] < end[b]) {
        std::uint32_t row = rows[next[b]];
        for (std::size_t c = bucketOf(row, depth); c != b; c = bucketOf(row, depth))
          std::swap(row, rows[next[c]++]);
        rows[next[b]++] = row;
      }
    }
    // The texts that end here are all equal.
    for (std::size_t b = kEnded + 1, first = end[kEnded]; b < kBuckets; first = end[b++]) {
      if (end[b] - first > 1)
        later.push_back(Group{rows + first, end[b] - first, depth + 1});
    }
  }

  // Sorts rows by keys of `width` bytes at a time; `keyed` and `spare` have
  // room for `count`.
  void sortKeyed(std::uint32_t* rows, std::size_t count, std::size_t depth, Keyed* keyed,
                 Keyed* spare) const {
    if (count < 2)
      return;
    if (count <= kInsertionRows) {
      insertionSort(rows, count, depth);
      return;
    }
    depth += commonPrefix(rows, count, depth);
    for (std::size_t i = 0; i < count; ++i)
      keyed[i] = {key(rows[i], depth, kKeyBytes), rows[i]};
    radixSort(keyed, spare, count);
    for (std::size_t i = 0; i < count; ++i)
      rows[i] = keyed[i].second;
    for (std::size_t first = 0; first < count;) {
      const std::uint64_t group = keyed[first].first;
      std::size_t last = first + 1;
      while (last < count && keyed[last].first == group)
        ++last;
      // The keys of this stretch are read; its rows may take their room.
      if ((group & 0xFF) == kKeyBytes + 1 && last - first > 1)
        sortKeyed(rows + first, last - first, depth + kKeyBytes, keyed + first, spare + first);
      first = last;
    }
  }

  void sortGroup(const Group& group, Scratch& scratch) const {
    if (group.count <= kKeyedRows) {
      scratch.Reserve(group.count);
      sortKeyed(group.rows, group.count, group.depth, scratch.keys.get(), scratch.spare.get());
      return;
    }
    std::vector<Group> parts;
    split(group, parts);
    for (const Group& part : parts)
      sortGroup(part, scratch);
  }

  const RowTexts& texts_;
};

// Splits the order here until no group holds more than a share of the rows,
// then sorts the groups on several threads, largest first.
void TextSort::Sort(std::uint32_t* rows, std::size_t count) const {
  const unsigned threads = ThreadsFor(count);
  std::vector<Group> groups;
  std::vector<Group> pending{Group{rows, count, 0}};
  const std::size_t share = std::max(kKeyedRows, count / (std::size_t{2} * threads));
  while (!pending.empty()) {
    const Group group = pending.back();
    pending.pop_back();
    if (group.count > share && threads > 1)
      split(group, pending);
    else
      groups.push_back(group);
  }
  std::sort(groups.begin(), groups.end(),
            [](const Group& a, const Group& b) { return a.count > b.count; });
  std::atomic<std::size_t> next = 0;
  RunInParts(threads, [&](unsigned) {
    Scratch scratch;
    for (std::size_t i; (i = next++) < groups.size();)
      sortGroup(groups[i], scratch);
  });
}

// Dense ranks along the order: each text that differs from the one before it
// starts a new rank. The comparisons run in parts and leave their answer in
// the row's rank; then each stretch of equal texts is put in index order.
void TextSort::Rank(std::vector<std::uint32_t>& rows, std::vector<std::uint32_t>& ranks) const {
  const std::size_t count = rows.size();
  ranks.resize(count);
  const unsigned parts = ThreadsFor(count);
  RunInParts(parts, [&](unsigned part) {
    for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i)
      ranks[rows[i]] = i > 0 && compare(rows[i - 1], rows[i]) != 0;
  });
  auto inIndexOrder = [&rows](std::size_t first, std::size_t last) {
    if (!std::is_sorted(rows.begin() + first, rows.begin() + last))
      std::sort(rows.begin() + first, rows.begin() + last);
  };
  std::uint32_t rank = 0;
  std::size_t sameFrom = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (ranks[rows[i]] != 0) {
      inIndexOrder(sameFrom, i);
      sameFrom = i;
      ++rank;
    }
    ranks[rows[i]] = rank;
  }
  inIndexOrder(sameFrom, count);
}

}  // namespace

void OrderByText(const RowTexts& texts, std::vector<std::uint32_t>& rows,
                 std::vector<std::uint32_t>& ranks) {
  const std::size_t count = texts.Size();
  rows.resize(count);
  std::iota(rows.begin(), rows.end(), 0u);
  const TextSort sort(texts);
  sort.Sort(rows.data(), count);
  sort.Rank(rows, ranks);
}

}  // namespace zorv::tokens
