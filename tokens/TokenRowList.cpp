#include "tokens/TokenRowList.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <numeric>
#include <thread>

#include "common/Latin1.h"
#include "platform/FileExists.h"
#include "tokens/SqliteDatabase.h"

namespace zorv::tokens {

namespace {

// Rows of recently shown tokens kept, one place per row index modulo this:
// more than a list window shows at once.
constexpr std::size_t kShownTokens = 256;
// A sort reads and sorts its texts on up to this many threads, each with a
// share of at least kRowsPerThread rows.
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kRowsPerThread = 25000;
// Room for this many rows is taken before the list is read.
constexpr std::size_t kLoadReserve = 4096;

// A read-only connection to the token file, for the reads of the whole list;
// it belongs to the thread that opened it.
class TokenFileReader {
 public:
  explicit TokenFileReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      fail();
      return;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  ~TokenFileReader() { sqlite3_close(db_); }
  TokenFileReader(const TokenFileReader&) = delete;
  TokenFileReader& operator=(const TokenFileReader&) = delete;

  // Runs "SELECT <visit>(columns) FROM CalcTokens <rest>" with the given
  // values bound, calling visit() for each row inside SQLite's own loop,
  // which takes half the time of stepping through the rows one by one.
  // While visit() runs, Int() and Utf8() read the row's columns.
  template <typename Visit>
  bool Each(std::string_view columns, std::string_view rest,
            std::initializer_list<std::int64_t> values, Visit visit) {
    if (!error_.empty())
      return false;
    std::function<void()> call = std::move(visit);
    if (sqlite3_create_function(db_, kVisitFunction, -1, SQLITE_UTF8, this, nullptr, &step,
                                &done) != SQLITE_OK) {
      fail();
      return false;
    }
    visitor_ = &call;
    const std::string sql = std::string("SELECT ") + kVisitFunction + "(" + std::string(columns) +
                            ") FROM CalcTokens " + std::string(rest);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      int index = 0;
      for (const std::int64_t value : values)
        sqlite3_bind_int64(statement, ++index, value);
      int rc;
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE)
        fail();
    } else {
      fail();
    }
    sqlite3_finalize(statement);
    visitor_ = nullptr;
    return error_.empty();
  }
  std::int32_t Int(int column) const {
    return static_cast<std::int32_t>(sqlite3_value_int64(values_[column]));
  }
  std::string_view Utf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values_[column]));
    return text == nullptr
               ? std::string_view()
               : std::string_view(text,
                                  static_cast<std::size_t>(sqlite3_value_bytes(values_[column])));
  }
  const std::string& Error() const { return error_; }

 private:
  static constexpr char kVisitFunction[] = "zorv_visit_row";
  static void step(sqlite3_context* context, int, sqlite3_value** values) {
    auto* reader = static_cast<TokenFileReader*>(sqlite3_user_data(context));
    reader->values_ = values;
    (*reader->visitor_)();
  }
  static void done(sqlite3_context* context) { sqlite3_result_null(context); }
  void fail() {
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    if (error_.empty())
      error_ = "cannot read the token file";
  }
  sqlite3* db_ = nullptr;
  std::function<void()>* visitor_ = nullptr;
  sqlite3_value** values_ = nullptr;
  std::string error_;
};

// How many threads a piece of work over `count` rows takes.
unsigned ThreadsFor(std::size_t count) {
  return static_cast<unsigned>(std::clamp<std::size_t>(
      count / kRowsPerThread, 1,
      std::min(kMostThreads, std::max(1u, std::thread::hardware_concurrency()))));
}

// Runs work(0) .. work(parts - 1), one part per thread, the calling thread
// taking part 0; a part that gets no thread runs on the calling thread.
void RunInParts(unsigned parts, const std::function<void(unsigned)>& work) {
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::exception&) {
      work(part);
    }
  }
  work(0);
  for (std::thread& thread : threads)
    thread.join();
}

// Each byte's place in the order of CompareNoCase, bytes that compare equal
// sharing one: texts folded through it once compare as plain bytes, as
// CompareNoCase compares them byte by byte.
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

// The folded text of every row, for one sort. Texts are at most 100 bytes.
struct FoldedTexts {
  std::vector<const unsigned char*> text;
  std::vector<std::uint8_t> length;
};

// Appends `text` to `arena`, folded when `fold`; returns where it starts.
std::size_t AppendText(std::vector<unsigned char>& arena, std::string_view text, bool fold) {
  const std::array<unsigned char, 256>& table = FoldTable();
  const std::size_t start = arena.size();
  if (arena.capacity() - start < text.size())
    arena.reserve(std::max(2 * arena.capacity(), start + text.size() + 65536));
  arena.resize(start + text.size());
  unsigned char* to = arena.data() + start;
  for (const char c : text)
    *to++ = fold ? table[static_cast<unsigned char>(c)] : static_cast<unsigned char>(c);
  return start;
}

// True when every byte is ASCII, which is its own Latin-1 and UTF-8 alike.
bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text)
    any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Orders row indices by their folded texts (shorter first where one is the
// beginning of the other), equal texts by index: a most-significant-first
// radix sort on seven bytes at a time, which first skips what a group of
// rows has in common.
class FoldedTextSort {
 public:
  // Fills `rows` with the order and `ranks` with each row's rank in it.
  FoldedTextSort(const FoldedTexts& texts, std::vector<std::uint32_t>& rows,
                 std::vector<std::uint32_t>& ranks)
      : text_(texts.text),
        length_(texts.length),
        keys_(new Keyed[texts.text.size()]),
        spare_(new Keyed[texts.text.size()]) {
    const std::size_t count = texts.text.size();
    rows.resize(count);
    base_ = rows.data();
    std::iota(rows.begin(), rows.end(), 0u);
    sortInParallel(count);
    rank(rows, ranks);
  }

  // Three-way comparison of two rows' texts from `depth` on.
  int Compare(std::uint32_t a, std::uint32_t b, std::size_t depth = 0) const {
    const std::size_t la = length_[a] - depth;
    const std::size_t lb = length_[b] - depth;
    const int bytes = std::memcmp(text_[a] + depth, text_[b] + depth, std::min(la, lb));
    if (bytes != 0)
      return bytes;
    return la == lb ? 0 : la < lb ? -1 : 1;
  }

 private:
  static constexpr std::size_t kKeyBytes = 7;
  static constexpr std::size_t kInsertionRows = 32;
  struct Keyed {
    std::uint64_t first;
    std::uint32_t second;
  };

  // `width` bytes from `depth` (zeros past the end), then how many bytes are
  // left from `depth`, counted up to width + 1: equal keys below that are
  // equal texts.
  std::uint64_t key(std::uint32_t row, std::size_t depth, std::size_t width) const {
    const std::size_t left = length_[row] - depth;
    const unsigned char* text = text_[row] + depth;
    std::uint64_t key = 0;
    const std::size_t take = std::min(left, width);
    for (std::size_t i = 0; i < width; ++i)
      key = (key << 8) | (i < take ? text[i] : 0u);
    return (key << 8) | std::min<std::size_t>(left, width + 1);
  }

  // How many bytes from `depth` all the rows share.
  std::size_t commonPrefix(const std::uint32_t* rows, std::size_t count, std::size_t depth) const {
    std::size_t common = length_[rows[0]] - depth;
    const unsigned char* first = text_[rows[0]] + depth;
    for (std::size_t i = 1; i < count && common > 0; ++i) {
      const unsigned char* other = text_[rows[i]] + depth;
      const std::size_t n = std::min<std::size_t>(common, length_[rows[i]] - depth);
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
      for (; j > 0 && Compare(rows[j - 1], row, depth) > 0; --j)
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

  // A stretch of the order still to be sorted from `depth` on.
  struct Group {
    std::uint32_t* rows;
    std::size_t count;
    std::size_t depth;
  };

  // Sorts a group by its next key; its groups of equal keys that need more
  // sorting are sorted too, or, given `later`, left there.
  void sort(std::uint32_t* rows, std::size_t count, std::size_t depth,
            std::vector<Group>* later = nullptr, std::size_t width = kKeyBytes) {
    if (count < 2)
      return;
    if (count <= kInsertionRows) {
      insertionSort(rows, count, depth);
      return;
    }
    depth += commonPrefix(rows, count, depth);
    // A group's rows are one stretch of the order; its keys take the same
    // stretch of the scratch space.
    const std::size_t offset = static_cast<std::size_t>(rows - base_);
    Keyed* keyed = keys_.get() + offset;
    for (std::size_t i = 0; i < count; ++i)
      keyed[i] = {key(rows[i], depth, width), rows[i]};
    radixSort(keyed, spare_.get() + offset, count);
    for (std::size_t i = 0; i < count; ++i)
      rows[i] = keyed[i].second;
    for (std::size_t first = 0; first < count;) {
      const std::uint64_t group = keyed[first].first;
      std::size_t last = first + 1;
      while (last < count && keyed[last].first == group)
        ++last;
      if ((group & 0xFF) == width + 1 && last - first > 1) {
        if (later != nullptr)
          later->push_back(Group{rows + first, last - first, depth + width});
        else
          sort(rows + first, last - first, depth + width);
      }
      first = last;
    }
  }

  // Splits the order into groups here, by one byte at a time, until none
  // holds more than a share of the rows, then sorts the groups on several
  // threads, largest first; the groups take apart stretches of the order
  // and of the scratch space.
  void sortInParallel(std::size_t count) {
    const unsigned threads = ThreadsFor(count);
    if (threads == 1) {
      sort(base_, count, 0);
      return;
    }
    std::vector<Group> groups;
    std::vector<Group> pending{Group{base_, count, 0}};
    const std::size_t share = count / (std::size_t{2} * threads);
    while (!pending.empty()) {
      const Group group = pending.back();
      pending.pop_back();
      if (group.count > share)
        sort(group.rows, group.count, group.depth, &pending, 1);
      else
        groups.push_back(group);
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.count > b.count; });
    std::atomic<std::size_t> next = 0;
    RunInParts(threads, [&](unsigned) {
      for (std::size_t i; (i = next++) < groups.size();)
        sort(groups[i].rows, groups[i].count, groups[i].depth);
    });
  }

  // Dense ranks along the order: each text that differs from the one
  // before it starts a new rank. The comparisons run in parts.
  void rank(const std::vector<std::uint32_t>& rows, std::vector<std::uint32_t>& ranks) const {
    const std::size_t count = rows.size();
    std::vector<std::uint8_t> starts(count, 0);
    const unsigned parts = ThreadsFor(count);
    RunInParts(parts, [&](unsigned part) {
      for (std::size_t i = std::max<std::size_t>(1, count * part / parts);
           i < count * (part + 1) / parts; ++i)
        starts[i] = Compare(rows[i - 1], rows[i]) != 0;
    });
    ranks.resize(count);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
      rank += starts[i];
      ranks[rows[i]] = rank;
    }
  }

  const std::vector<const unsigned char*>& text_;
  const std::vector<std::uint8_t>& length_;
  // Scratch, left uninitialised: each group fills its own stretch first.
  std::unique_ptr<Keyed[]> keys_;
  std::unique_ptr<Keyed[]> spare_;
  std::uint32_t* base_ = nullptr;
};

TokenRowList::TextOrder OrderFolded(const FoldedTexts& texts) {
  TokenRowList::TextOrder order;
  const FoldedTextSort sorted(texts, order.rows, order.ranks);
  return order;
}

// Where one reader puts its share of the texts.
struct TextShare {
  std::size_t first = 0;
  std::size_t last = 0;
  std::vector<unsigned char> arena;
};

}  // namespace

// Rows in SysID order into the standard order: a stable radix sort on the
// category's two 16-bit halves, skipping a half in which all rows agree.
void TokenRowList::sortByCategory(std::vector<Row>& rows) {
  auto digit = [](const Row& row, int half) {
    return (static_cast<std::uint32_t>(row.category) ^ 0x80000000u) >> (16 * half) & 0xFFFFu;
  };
  std::vector<Row> spare(rows.size());
  std::vector<std::size_t> bucket(0x10000);
  for (int half = 0; half < 2; ++half) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (const Row& row : rows)
      ++bucket[digit(row, half)];
    if (rows.empty() || bucket[digit(rows.front(), half)] == rows.size())
      continue;
    std::size_t at = 0;
    for (std::size_t& n : bucket)
      at += std::exchange(n, at);
    for (const Row& row : rows)
      spare[bucket[digit(row, half)]++] = row;
    rows.swap(spare);
  }
}

TokenRowList::TokenRowList(std::vector<CategoryRecord> categories) {
  SetCategories(std::move(categories));
}

TokenRowList::TokenRowList(std::vector<CategoryRecord> categories, TokenFileAccess file)
    : file_(std::move(file)) {
  SetCategories(std::move(categories));
  // A store that reads a missing file as an empty table has no file here.
  if (!platform::FileExists(file_->path))
    return;
  TokenFileReader reader(file_->path);
  // The small SysIDKey gives the rows by SysID, a fraction of the reading
  // the whole table would take in the standard order.
  rows_.reserve(kLoadReserve);
  if (!reader.Each("SysID, Category", "INDEXED BY SysIDKey", {}, [&] {
        rows_.push_back(Row{reader.Int(0), reader.Int(1)});
      })) {
    loadError_ = reader.Error();
    rows_.clear();
    return;
  }
  if (rows_.size() <= file_->wholeTokensUpTo && readWhole(file_->path))
    return;
  keepsWhole_ = false;
  whole_.clear();
  wholeTexts_.clear();
  sortByCategory(rows_);
  if (!std::is_sorted(rows_.begin(), rows_.end(), standardLess))
    std::sort(rows_.begin(), rows_.end(), standardLess);
}

// Reads every token whole, in the standard order of the primary key, cut to
// the capacities as the store cuts what it reads.
bool TokenRowList::readWhole(const std::string& path) {
  TokenFileReader reader(path);
  std::vector<Row> rows;
  rows.reserve(rows_.size());
  whole_.reserve(rows_.size());
  TokenRecord token;
  const bool read = reader.Each(
      "SysID, Category, Protected, LeftArrow, LRScroll, UDScroll, Name, Description, Token",
      "WHERE Category >= ?1", {std::numeric_limits<std::int64_t>::min()}, [&] {
        token.sysId = reader.Int(0);
        token.category = reader.Int(1);
        token.protectedFlag = static_cast<std::uint8_t>(reader.Int(2));
        token.leftArrow = static_cast<std::int16_t>(reader.Int(3));
        token.lrScroll = static_cast<std::uint8_t>(reader.Int(4));
        token.udScroll = static_cast<std::uint8_t>(reader.Int(5));
        AssignFromUtf8(token.name, reader.Utf8(6), kTokenNameCapacity);
        AssignFromUtf8(token.description, reader.Utf8(7), kTokenDescriptionCapacity);
        AssignFromUtf8(token.token, reader.Utf8(8), kTokenTextCapacity);
        rows.push_back(Row{token.sysId, token.category});
        whole_.push_back(keep(token));
      });
  if (!read || !std::is_sorted(rows.begin(), rows.end(), standardLess))
    return false;
  rows_ = std::move(rows);
  return true;
}

TokenRowList::~TokenRowList() = default;
TokenRowList::TokenRowList(TokenRowList&&) noexcept = default;
TokenRowList& TokenRowList::operator=(TokenRowList&&) noexcept = default;

TokenRowList::WholeToken TokenRowList::keep(const TokenRecord& token) {
  const std::string_view name = std::string_view(token.name).substr(0, kTokenNameCapacity);
  const std::string_view description =
      std::string_view(token.description).substr(0, kTokenDescriptionCapacity);
  const std::string_view formula = std::string_view(token.token).substr(0, kTokenTextCapacity);
  const std::size_t text = wholeTexts_.size();
  wholeTexts_.append(name).append(description).append(formula);
  return WholeToken{text,
                    static_cast<std::uint16_t>(formula.size()),
                    static_cast<std::uint8_t>(name.size()),
                    static_cast<std::uint8_t>(description.size()),
                    token.leftArrow,
                    token.protectedFlag,
                    token.lrScroll,
                    token.udScroll};
}

void TokenRowList::Append(const TokenRecord& token) {
  rows_.push_back(Row{token.sysId, token.category});
  whole_.push_back(keep(token));
}

void TokenRowList::Finish() {
  if (!std::is_sorted(rows_.begin(), rows_.end(), standardLess)) {
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return standardLess(rows_[a], rows_[b]);
    });
    std::vector<Row> rows;
    std::vector<WholeToken> whole;
    for (const std::size_t i : order) {
      rows.push_back(rows_[i]);
      whole.push_back(whole_[i]);
    }
    rows_ = std::move(rows);
    whole_ = std::move(whole);
  }
  changed();
}

TokenRecord TokenRowList::read(std::size_t index) const {
  const Row& row = rows_[index];
  if (keepsWhole_) {
    const WholeToken& whole = whole_[index];
    TokenRecord token;
    token.sysId = row.sysId;
    token.category = row.category;
    token.protectedFlag = whole.protectedFlag;
    token.leftArrow = whole.leftArrow;
    token.lrScroll = whole.lrScroll;
    token.udScroll = whole.udScroll;
    const char* text = wholeTexts_.data() + whole.text;
    token.name.assign(text, whole.nameLength);
    token.description.assign(text + whole.nameLength, whole.descriptionLength);
    token.token.assign(text + whole.nameLength + whole.descriptionLength, whole.tokenLength);
    return token;
  }
  if (std::optional<TokenRecord> found = file_->find(row.sysId))
    return *std::move(found);
  TokenRecord key;
  key.sysId = row.sysId;
  key.category = row.category;
  return key;
}

const TokenRecord& TokenRowList::shown(std::size_t index) const {
  if (shown_.empty())
    shown_.resize(kShownTokens);
  ShownToken& place = shown_[index % kShownTokens];
  if (place.generation != generation_ || place.index != index) {
    place.token = read(index);
    place.generation = generation_;
    place.index = index;
  }
  return place.token;
}

TokenRecord TokenRowList::Token(std::size_t index) const {
  return keepsWhole_ ? read(index) : shown(index);
}

std::string_view TokenRowList::NameOf(std::size_t index) const {
  if (!keepsWhole_)
    return shown(index).name;
  return {wholeTexts_.data() + whole_[index].text, whole_[index].nameLength};
}

std::string_view TokenRowList::DescriptionOf(std::size_t index) const {
  if (!keepsWhole_)
    return shown(index).description;
  const WholeToken& whole = whole_[index];
  return {wholeTexts_.data() + whole.text + whole.nameLength, whole.descriptionLength};
}

const CategoryRecord* TokenRowList::FindCategory(std::int32_t sysId) const {
  auto found = std::lower_bound(
      categories_.begin(), categories_.end(), sysId,
      [](const CategoryRecord& category, std::int32_t id) { return category.sysId < id; });
  return found != categories_.end() && found->sysId == sysId ? &*found : nullptr;
}

std::pair<std::size_t, std::size_t> TokenRowList::RangeOfCategory(std::int32_t category) const {
  auto first = std::lower_bound(rows_.begin(), rows_.end(), category,
                                [](const Row& row, std::int32_t id) { return row.category < id; });
  auto last = std::upper_bound(first, rows_.end(), category,
                               [](std::int32_t id, const Row& row) { return id < row.category; });
  return {static_cast<std::size_t>(first - rows_.begin()),
          static_cast<std::size_t>(last - rows_.begin())};
}

const TokenRowList::TextOrder& TokenRowList::OrderBy(TokenText text) const {
  std::optional<TextOrder>& order = text == TokenText::Name ? nameOrder_ : descriptionOrder_;
  if (!order)
    order = orderOf(text);
  return *order;
}

struct TokenRowList::Texts {
  FoldedTexts rows;
  std::vector<TextShare> shares;  // where the texts lie
};

TokenRowList::Texts TokenRowList::readTexts(TokenText text, bool folded) const {
  const std::size_t count = rows_.size();
  Texts texts;
  texts.rows.text.resize(count);
  texts.rows.length.resize(count);
  std::vector<std::uint32_t> offsets(count, 0);
  const std::size_t capacity =
      text == TokenText::Name ? kTokenNameCapacity : kTokenDescriptionCapacity;
  auto hold = [&](TextShare& share, std::size_t index, std::string_view latin1) {
    offsets[index] = static_cast<std::uint32_t>(AppendText(share.arena, latin1, folded));
    texts.rows.length[index] = static_cast<std::uint8_t>(latin1.size());
  };

  std::vector<TextShare>& shares = texts.shares;
  if (keepsWhole_) {
    TextShare& share = shares.emplace_back(TextShare{0, count, {}});
    for (std::size_t i = 0; i < count; ++i)
      hold(share, i, text == TokenText::Name ? NameOf(i) : DescriptionOf(i));
  } else {
    // Each reader takes one stretch of the standard order, read in that
    // order through the file's primary key; a row the file no longer holds
    // sorts as an empty text.
    auto readShare = [&](TextShare& share) {
      TokenFileReader reader(file_->path);
      if (share.first == share.last)
        return;
      const Row& from = rows_[share.first];
      const Row& to = rows_[share.last - 1];
      std::string latin1;
      std::size_t at = share.first;
      reader.Each(
          text == TokenText::Name ? "Category, SysID, Name" : "Category, SysID, Description",
          "WHERE (Category, SysID) >= (?1, ?2) AND (Category, SysID) <= (?3, ?4)",
          {from.category, from.sysId, to.category, to.sysId}, [&] {
            const Row row{reader.Int(1), reader.Int(0)};
            // The rows come in the standard order; should one not, look it up.
            if (at > share.first && standardLess(row, rows_[at - 1]))
              at = static_cast<std::size_t>(
                  std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(share.first),
                                   rows_.begin() + static_cast<std::ptrdiff_t>(share.last), row,
                                   standardLess) -
                  rows_.begin());
            while (at < share.last && standardLess(rows_[at], row))
              ++at;
            if (at < share.last && rows_[at].sysId == row.sysId) {
              const std::string_view utf8 = reader.Utf8(2);
              if (utf8.size() <= capacity && IsAscii(utf8)) {
                hold(share, at++, utf8);
              } else {
                AssignFromUtf8(latin1, utf8, capacity);
                hold(share, at++, latin1);
              }
            }
          });
    };
    const unsigned readers = ThreadsFor(count);
    for (unsigned r = 0; r < readers; ++r)
      shares.push_back(TextShare{count * r / readers, count * (r + 1) / readers, {}});
    RunInParts(readers, [&](unsigned r) { readShare(shares[r]); });
  }
  static const unsigned char kNoText[1] = {0};
  for (const TextShare& share : shares) {
    const unsigned char* arena = share.arena.empty() ? kNoText : share.arena.data();
    for (std::size_t i = share.first; i < share.last; ++i)
      texts.rows.text[i] = arena + offsets[i];
  }
  return texts;
}

TokenRowList::TextOrder TokenRowList::orderOf(TokenText text) const {
  return OrderFolded(readTexts(text, true).rows);
}

void TokenRowList::ForEachName(
    const std::function<void(std::size_t, std::string_view)>& visit) const {
  if (keepsWhole_) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      visit(i, NameOf(i));
    return;
  }
  const Texts names = readTexts(TokenText::Name, false);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    visit(i, std::string_view(reinterpret_cast<const char*>(names.rows.text[i]),
                              names.rows.length[i]));
}

void TokenRowList::changed() {
  nameOrder_.reset();
  descriptionOrder_.reset();
  ++generation_;
}

void TokenRowList::Put(const TokenRecord& token) {
  Remove(token.sysId);
  const Row row{token.sysId, token.category};
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), row, standardLess);
  if (keepsWhole_)
    whole_.insert(whole_.begin() + (at - rows_.begin()), keep(token));
  rows_.insert(at, row);
  changed();
}

void TokenRowList::Replace(const TokenRecord& token) {
  if (Remove(token.sysId))
    Put(token);
}

bool TokenRowList::Remove(std::int32_t sysId) {
  // The stored token's category may differ from the one written, so search.
  auto found = std::find_if(rows_.begin(), rows_.end(),
                            [sysId](const Row& row) { return row.sysId == sysId; });
  if (found == rows_.end())
    return false;
  if (keepsWhole_)
    whole_.erase(whole_.begin() + (found - rows_.begin()));
  rows_.erase(found);
  changed();
  return true;
}

void TokenRowList::SetCategories(std::vector<CategoryRecord> categories) {
  categories_ = std::move(categories);
  std::sort(categories_.begin(), categories_.end(),
            [](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId < b.sysId; });
}

}  // namespace zorv::tokens
