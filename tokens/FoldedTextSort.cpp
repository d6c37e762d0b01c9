#include "tokens/FoldedTextSort.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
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
// one byte, through the room the ranks take later, the largest on several
// threads; a group of up to kKeyedRows is sorted by keys of seven bytes at a
// time in scratch space of its own size. The ranking puts the rows of equal
// texts in index order, which the splits do not keep.
class TextSort {
 public:
  // Sorts `rows`; `spare` has room for as many rows.
  TextSort(const RowTexts& texts, std::uint32_t* rows, std::uint32_t* spare, std::size_t count)
      : texts_(texts), rows_(rows), spare_(spare), count_(count) {}

  void Sort() const;
  void Rank(std::vector<std::uint32_t>& rows, std::vector<std::uint32_t>& ranks) const;

 private:
  static constexpr std::size_t kKeyBytes = 7;
  static constexpr std::size_t kInsertionRows = 32;
  static constexpr std::size_t kKeyedRows = 16384;
  // The bucket of a text that ends before the byte split on, and of the
  // bytes after it.
  static constexpr std::size_t kEnded = 0;
  static constexpr std::size_t kBuckets = 257;
  using Buckets = std::array<std::size_t, kBuckets>;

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

  // How many bytes from `depth` on, up to `most`, two texts share.
  static std::size_t sameBytes(const HeldText& a, const HeldText& b, std::size_t depth,
                               std::size_t most) {
    std::size_t same = 0;
    while (same < most) {
      const auto [bytesA, leftA] = a.From(depth + same);
      const auto [bytesB, leftB] = b.From(depth + same);
      const std::size_t n = std::min({leftA, leftB, most - same});
      std::size_t i = 0;
      while (i < n && bytesA[i] == bytesB[i])
        ++i;
      same += i;
      if (i < n)
        break;
    }
    return same;
  }

  // Three-way comparison of two rows' texts from `depth` on.
  int compare(std::uint32_t a, std::uint32_t b, std::size_t depth = 0) const {
    const HeldText textA = texts_.Held(a);
    const HeldText textB = texts_.Held(b);
    const std::size_t both = std::min(textA.Size(), textB.Size());
    const std::size_t same = depth + sameBytes(textA, textB, depth, both - depth);
    if (same < both)
      return textA[same] < textB[same] ? -1 : 1;
    return textA.Size() == textB.Size() ? 0 : textA.Size() < textB.Size() ? -1 : 1;
  }

  std::size_t bucketOf(std::uint32_t row, std::size_t depth) const {
    const HeldText text = texts_.Held(row);
    return text.Size() > depth ? text[depth] + std::size_t{1} : kEnded;
  }

  // `width` bytes from `depth` (zeros past the end), then how many bytes are
  // left from `depth`, counted up to width + 1: equal keys below that are
  // equal texts.
  std::uint64_t key(std::uint32_t row, std::size_t depth, std::size_t width) const {
    const HeldText text = texts_.Held(row);
    const std::size_t left = text.Size() - depth;
    const std::size_t take = std::min(left, width);
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < width; ++i)
      key = (key << 8) | (i < take ? text[depth + i] : 0u);
    return (key << 8) | std::min<std::size_t>(left, width + 1);
  }

  // How many bytes from `depth` on the rows share with `first`, up to `most`.
  std::size_t commonPrefix(const HeldText& first, const std::uint32_t* rows, std::size_t count,
                           std::size_t depth, std::size_t most) const {
    for (std::size_t i = 0; i < count && most > 0; ++i) {
      const HeldText other = texts_.Held(rows[i]);
      most = sameBytes(first, other, depth, std::min(most, other.Size() - depth));
    }
    return most;
  }
  std::size_t commonPrefix(const std::uint32_t* rows, std::size_t count, std::size_t depth) const {
    const HeldText first = texts_.Held(rows[0]);
    return commonPrefix(first, rows + 1, count - 1, depth, first.Size() - depth);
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

  // Splits a group by the byte after what its rows share, in `parts` parts
  // on as many threads, and leaves the groups that need more sorting in
  // `later`. The rows go to the group's stretch of the spare room and back.
  void split(const Group& group, unsigned parts, std::vector<Group>& later) const {
    std::uint32_t* rows = group.rows;
    std::uint32_t* spare = spare_ + (rows - rows_);
    auto part = [&](unsigned n) {
      return std::pair(group.count * n / parts, group.count * (n + 1) / parts);
    };
    const HeldText first = texts_.Held(rows[0]);
    std::vector<std::size_t> common(parts);
    std::vector<Buckets> counts(parts, Buckets{});
    RunInParts(parts, [&](unsigned n) {
      const auto [from, to] = part(n);
      common[n] =
          commonPrefix(first, rows + from, to - from, group.depth, first.Size() - group.depth);
    });
    const std::size_t depth = group.depth + *std::min_element(common.begin(), common.end());
    RunInParts(parts, [&](unsigned n) {
      const auto [from, to] = part(n);
      for (std::size_t i = from; i < to; ++i)
        ++counts[n][bucketOf(rows[i], depth)];
    });
    // Each part's rows of a bucket follow those of the parts before it.
    Buckets ends{};
    std::size_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      for (Buckets& count : counts)
        at += std::exchange(count[b], at);
      ends[b] = at;
    }
    RunInParts(parts, [&](unsigned n) {
      const auto [from, to] = part(n);
      for (std::size_t i = from; i < to; ++i)
        spare[counts[n][bucketOf(rows[i], depth)]++] = rows[i];
    });
    std::copy(spare, spare + group.count, rows);
    // The texts that end here are all equal.
    for (std::size_t b = kEnded + 1; b < kBuckets; ++b) {
      const std::size_t begin = ends[b - 1];
      if (ends[b] - begin > 1)
        later.push_back(Group{rows + begin, ends[b] - begin, depth + 1});
    }
  }

  // Sorts rows by keys of kKeyBytes bytes at a time; `keyed` and `spare`
  // have room for `count`.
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
      // The keys of this stretch are read: sorting it further may reuse them.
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
    split(group, 1, parts);
    for (const Group& part : parts)
      sortGroup(part, scratch);
  }

  const RowTexts& texts_;
  std::uint32_t* rows_;
  std::uint32_t* spare_;
  std::size_t count_;
};

// Splits the order here, each group on as many threads as it is large,
// until no group holds more than a share of the rows; then sorts the groups
// on several threads, largest first.
void TextSort::Sort() const {
  const unsigned threads = ThreadsFor(count_);
  std::vector<Group> groups;
  std::vector<Group> pending{Group{rows_, count_, 0}};
  const std::size_t share = std::max(kKeyedRows, count_ / (std::size_t{2} * threads));
  while (!pending.empty()) {
    const Group group = pending.back();
    pending.pop_back();
    if (group.count > share && threads > 1)
      split(group, ThreadsFor(group.count), pending);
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
  const unsigned parts = ThreadsFor(count);
  RunInParts(parts, [&](unsigned part) {
    for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i)
      ranks[rows[i]] = i > 0 && compare(rows[i - 1], rows[i]) != 0;
  });
  auto inIndexOrder = [&rows](std::size_t first, std::size_t last) {
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = rows.begin() + static_cast<std::ptrdiff_t>(last);
    if (!std::is_sorted(begin, end))
      std::sort(begin, end);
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
  // The ranks' room serves the sort as its spare room first.
  ranks.resize(count);
  const TextSort sort(texts, rows.data(), ranks.data(), count);
  sort.Sort();
  sort.Rank(rows, ranks);
}

}  // namespace zorv::tokens
