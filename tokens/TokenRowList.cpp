/*
 * Holds the token list's rows in standard order and serves lookups, ranges and text orders from
 * memory. Loading first reads the keys of the file; a small enough library is then read again
 * whole, while a larger one keeps its keys and fetches texts on demand. Two parallel vectors,
 * rows_ and whole_, must stay index for index in step while keepsWhole_ is set. Writes through
 * Put, Replace and Remove end in changed(), which drops the cached orders and outdates the cached
 * tokens. A list filled with Append needs Finish before its order can be relied on.
 */
#include "tokens/TokenRowList.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "common/Latin1.h"
#include "platform/FileExists.h"
#include "tokens/FoldedTextSort.h"
#include "tokens/RowTexts.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/WorkInParts.h"

namespace zorv::tokens {

namespace {

// Rows of recently shown tokens kept, one place per row index modulo this:
// more than a list window shows at once.
constexpr std::size_t kShownTokens = 256;
// Room for this many rows is taken before the list is read.
constexpr std::size_t kLoadReserve = 4096;

// A read-only connection to the token file, for the reads of the whole list;
// it belongs to the thread that opened it.
class TokenFileReader {
 public:
  // SQLite usually hands back a handle even when opening fails, so db_ is kept for the error text
  // and for the destructor to close. The recorded error then makes every later Each() return false
  // at once. NOMUTEX leaves out SQLite's own locking, hence the rule of one thread per reader.
  explicit TokenFileReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      fail();
      return;
    }
    // Lets a read wait for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Each read passes over the table once and meets a page once: a small
    // cache serves it as well as the default 2 MB, which several readers at
    // once would each fill.
    sqlite3_exec(db_, "PRAGMA cache_size = -128", nullptr, nullptr, nullptr);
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
    // The first failure sticks: after a failed open or query this reader runs nothing more.
    if (!error_.empty())
      return false;
    std::function<void()> call = std::move(visit);
    // Registered as an aggregate (no plain function, but a step and a final), so SQLite calls
    // step() once per row and the query gives a single result row. The -1 accepts any number of
    // columns, and `this` comes back through sqlite3_user_data.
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
      // SQLite numbers parameters from 1, so the index is raised before each bind: the first value
      // goes to ?1.
      int index = 0;
      for (const std::int64_t value : values)
        sqlite3_bind_int64(statement, ++index, value);
      // The one result row holds nothing of use; stepping on to SQLITE_DONE is what shows that the
      // whole read succeeded.
      int rc;
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE)
        fail();
    } else {
      fail();
    }
    // Finalizing a null statement does nothing, so a failed prepare may come here too. visitor_ is
    // cleared because `call` ends with this function.
    sqlite3_finalize(statement);
    visitor_ = nullptr;
    return error_.empty();
  }
  std::int32_t Int(int column) const {
    return static_cast<std::int32_t>(sqlite3_value_int64(values_[column]));
  }
  // The text is asked for before its length, since sqlite3_value_text may convert the value and
  // the byte count must be that of the converted form. NULL gives an empty view. The view holds
  // only during the current visit() call, so callers copy what they keep.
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
  // An empty error_ means success to Each() and its callers, so a failure must leave some text
  // here. The message is copied, as SQLite may overwrite its own at the next call.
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

// True when every byte is ASCII, which is its own Latin-1 and UTF-8 alike.
bool IsAscii(std::string_view text) {
  // ORs all bytes together: the top bit of the result is set exactly when some byte has it. An
  // empty text counts as ASCII.
  unsigned char any = 0;
  for (const char c : text)
    any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

// Rows in SysID order into the standard order: a stable radix sort on the
// category's two 16-bit halves, skipping a half in which all rows agree.
void TokenRowList::sortByCategory(std::vector<Row>& rows) {
  // Flipping the sign bit makes unsigned order agree with signed order: -7 becomes 0x7FFFFFF9 and
  // 0 becomes 0x80000000, so -7 sorts first. Half 0 is the low 16 bits and must be sorted before
  // half 1.
  auto digit = [](const Row& row, int half) {
    return (static_cast<std::uint32_t>(row.category) ^ 0x80000000u) >> (16 * half) & 0xFFFFu;
  };
  std::vector<Row> spare(rows.size());
  std::vector<std::size_t> bucket(0x10000);
  for (int half = 0; half < 2; ++half) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (const Row& row : rows)
      ++bucket[digit(row, half)];
    // When the first row's bucket holds every row, this pass would move nothing.
    if (rows.empty() || bucket[digit(rows.front(), half)] == rows.size())
      continue;
    // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3.
    std::size_t at = 0;
    for (std::size_t& n : bucket)
      at += std::exchange(n, at);
    // Rows are placed in their present order, so equal digits keep it. That preserves the low-half
    // order in the second pass and the SysID order within a category.
    for (const Row& row : rows)
      spare[bucket[digit(row, half)]++] = row;
    rows.swap(spare);
  }
}

// Without a file, keepsWhole_ stays true; the paths that use file_ run only when it is false.
TokenRowList::TokenRowList(std::vector<CategoryRecord> categories) {
  SetCategories(std::move(categories));
}

// A missing file leaves an empty list with no load error, which keeps whole whatever is Put into
// it later.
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
    // Keys gathered before the failure are dropped, so a list with a load error is empty rather
    // than partial.
    loadError_ = reader.Error();
    rows_.clear();
    return;
  }
  // With the default limit, 200,000 rows are tried whole and 200,001 are not. A failed whole read
  // is no load error: the keys already read still make a usable list.
  if (rows_.size() <= file_->wholeTokensUpTo && readWhole(file_->path))
    return;
  // readWhole may have stopped midway, leaving tokens that match no row, so they are cleared
  // before the list goes on with keys only.
  keepsWhole_ = false;
  whole_.clear();
  wholeTexts_.clear();
  // The radix sort gives the standard order only if the rows came by SysID; the check after it
  // catches any other order and sorts in full.
  sortByCategory(rows_);
  if (!std::is_sorted(rows_.begin(), rows_.end(), standardLess))
    std::sort(rows_.begin(), rows_.end(), standardLess);
}

// Reads every token whole, in the standard order of the primary key, cut to
// the capacities as the store cuts what it reads.
bool TokenRowList::readWhole(const std::string& path) {
  // Rows are collected afresh instead of matched to the earlier keys, so rows_ and whole_ describe
  // the same read even if the file changed in between. rows_ is replaced only on success; on false
  // the caller clears whole_ and wholeTexts_.
  TokenFileReader reader(path);
  std::vector<Row> rows;
  rows.reserve(rows_.size());
  whole_.reserve(rows_.size());
  TokenRecord token;
  // The bound is the lowest 64-bit value, so it excludes no integer Category; it is there to lead
  // SQLite to the primary key. The order is checked afterwards, not assumed.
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

// Cutting to 30, 100 and 999 characters makes the lengths fit their 8-bit and 16-bit fields. The
// start is an offset, not a pointer, because wholeTexts_ may move as it grows. With text 40 and
// lengths 3, 5 and 10, the name starts at 40, the description at 43 and the formula at 48.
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

// Neither sorts nor calls changed(); Finish does both once for the whole load.
void TokenRowList::Append(const TokenRecord& token) {
  rows_.push_back(Row{token.sysId, token.category});
  whole_.push_back(keep(token));
}

void TokenRowList::Finish() {
  if (!std::is_sorted(rows_.begin(), rows_.end(), standardLess)) {
    // Sorts indices rather than rows, so that one permutation can be applied to rows_ and whole_
    // alike. The texts stay where they are, as each WholeToken carries its offset.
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
  // Goes through the store's own connection. If the token is not found, the caller gets a record
  // with only SysID and Category set.
  if (std::optional<TokenRecord> found = file_->find(row.sysId))
    return *std::move(found);
  TokenRecord key;
  key.sysId = row.sysId;
  key.category = row.category;
  return key;
}

// Each row index has one fixed place: rows 5 and 261 share place 5 and displace each other. The
// returned reference therefore holds only until another row takes the place. Though const, this
// writes to shown_, so it must not run on several threads at once.
const TokenRecord& TokenRowList::shown(std::size_t index) const {
  if (shown_.empty())
    shown_.resize(kShownTokens);
  ShownToken& place = shown_[index % kShownTokens];
  // Fresh places have generation 0 while the list starts at 1, so an unused place never passes for
  // row 0.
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

// The binary search relies on SetCategories having sorted by SysID. The pointer goes stale when
// the categories are set again.
const CategoryRecord* TokenRowList::FindCategory(std::int32_t sysId) const {
  auto found = std::lower_bound(
      categories_.begin(), categories_.end(), sysId,
      [](const CategoryRecord& category, std::int32_t id) { return category.sysId < id; });
  return found != categories_.end() && found->sysId == sysId ? &*found : nullptr;
}

// For rows with categories -7, -7, 3, 3, 3, 8, category 3 gives [2, 5). A category without rows
// gives an empty range where it would stand: 5 gives [5, 5).
std::pair<std::size_t, std::size_t> TokenRowList::RangeOfCategory(std::int32_t category) const {
  auto first = std::lower_bound(rows_.begin(), rows_.end(), category,
                                [](const Row& row, std::int32_t id) { return row.category < id; });
  auto last = std::upper_bound(first, rows_.end(), category,
                               [](std::int32_t id, const Row& row) { return id < row.category; });
  return {static_cast<std::size_t>(first - rows_.begin()),
          static_cast<std::size_t>(last - rows_.begin())};
}

// The order is built once and kept until changed() drops it, so the returned reference must not be
// held across a token write.
const TokenRowList::TextOrder& TokenRowList::OrderBy(TokenText text) const {
  std::optional<TextOrder>& order = text == TokenText::Name ? nameOrder_ : descriptionOrder_;
  if (!order)
    order = orderOf(text);
  return *order;
}

void TokenRowList::readTexts(TokenText text, const unsigned char* map, RowTexts& texts) const {
  const std::size_t count = rows_.size();
  if (keepsWhole_) {
    RowTexts::Writer writer(texts, map);
    for (std::size_t i = 0; i < count; ++i)
      writer.Put(i, text == TokenText::Name ? NameOf(i) : DescriptionOf(i));
    return;
  }
  const std::size_t capacity =
      text == TokenText::Name ? kTokenNameCapacity : kTokenDescriptionCapacity;
  // Each reader takes one stretch of the standard order, read in that order
  // through the file's primary key; a row the file no longer holds keeps the
  // empty text.
  const unsigned readers = ThreadsFor(count);
  RunInParts(readers, [&](unsigned part) {
    // Neighbouring parts share their boundary, leaving no gap or overlap: 10 rows over 3 readers
    // give [0, 3), [3, 6) and [6, 10).
    const std::size_t first = count * part / readers;
    const std::size_t last = count * (part + 1) / readers;
    // Opened inside the part, since a connection must stay on the thread that uses it.
    TokenFileReader reader(file_->path);
    if (first == last)
      return;
    RowTexts::Writer writer(texts, map);
    const Row& from = rows_[first];
    const Row& to = rows_[last - 1];
    std::string latin1;
    std::size_t at = first;
    reader.Each(text == TokenText::Name ? "Category, SysID, Name" : "Category, SysID, Description",
                "WHERE (Category, SysID) >= (?1, ?2) AND (Category, SysID) <= (?3, ?4)",
                {from.category, from.sysId, to.category, to.sysId}, [&] {
                  // Walks the list and the file side by side, `at` being the next list row to
                  // fill. If the list has SysIDs 10, 12, 15 in a category and the file gives 12,
                  // 13, 15, then 10 is passed over, 12 is written, 13 matches nothing and is
                  // dropped, and 15 is written.
                  const Row row{reader.Int(1), reader.Int(0)};
                  // The rows come in the standard order; should one not, look it up.
                  if (at > first && standardLess(row, rows_[at - 1]))
                    at = static_cast<std::size_t>(
                        std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                                         rows_.begin() + static_cast<std::ptrdiff_t>(last), row,
                                         standardLess) -
                        rows_.begin());
                  while (at < last && standardLess(rows_[at], row))
                    ++at;
                  if (at < last && rows_[at].sysId == row.sysId) {
                    const std::string_view utf8 = reader.Utf8(2);
                    // ASCII within the capacity needs neither conversion nor cutting and is
                    // written straight from SQLite's buffer. A 40-byte ASCII name takes the other
                    // branch to be cut to 30.
                    if (utf8.size() <= capacity && IsAscii(utf8)) {
                      writer.Put(at++, utf8);
                    } else {
                      AssignFromUtf8(latin1, utf8, capacity);
                      writer.Put(at++, latin1);
                    }
                  }
                });
  });
}

// Letters are folded while the texts are stored, so the sort can compare them as they are and
// still ignore case.
TokenRowList::TextOrder TokenRowList::orderOf(TokenText text) const {
  TextOrder order;
  RowTexts folded(rows_.size());
  readTexts(text, FoldTable().data(), folded);
  OrderByText(folded, order.rows, order.ranks);
  return order;
}

void TokenRowList::ForEachName(
    const std::function<void(std::size_t, std::string_view)>& visit) const {
  if (keepsWhole_) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      visit(i, NameOf(i));
    return;
  }
  // No map is passed, so visitors get the names with their letter case. The buffer is shared by
  // all rows, so a name should be used or copied within its visit.
  RowTexts names(rows_.size());
  readTexts(TokenText::Name, nullptr, names);
  std::string buffer;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    visit(i, names.Text(i, buffer));
}

// Raising the generation outdates every place in shown_ without touching it, and tells holders of
// row indices that theirs are stale.
void TokenRowList::changed() {
  nameOrder_.reset();
  descriptionOrder_.reset();
  ++generation_;
}

// Removing first keeps each SysID listed once and lets a token with a new category land in its new
// place. Replacing a listed token raises the generation twice, so compare generations for equality
// only.
void TokenRowList::Put(const TokenRecord& token) {
  Remove(token.sysId);
  const Row row{token.sysId, token.category};
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), row, standardLess);
  // whole_ goes first because inserting into rows_ may invalidate `at`, from which the position is
  // worked out.
  if (keepsWhole_)
    whole_.insert(whole_.begin() + (at - rows_.begin()), keep(token));
  rows_.insert(at, row);
  changed();
}

// Remove tells whether the token was listed; an unknown SysID changes nothing, not even the
// generation.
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
  // The position must be taken before rows_ is erased from. The token's texts stay behind in
  // wholeTexts_, so the offsets of the others remain right.
  if (keepsWhole_)
    whole_.erase(whole_.begin() + (found - rows_.begin()));
  rows_.erase(found);
  changed();
  return true;
}

// Sorted for the binary search in FindCategory. The generation and the text orders stay, as
// neither rows nor their texts depend on the categories.
void TokenRowList::SetCategories(std::vector<CategoryRecord> categories) {
  categories_ = std::move(categories);
  std::sort(categories_.begin(), categories_.end(),
            [](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId < b.sysId; });
}

}  // namespace zorv::tokens
