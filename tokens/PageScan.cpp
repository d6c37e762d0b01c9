/*
 * Decodes SQLite's file format directly, without following the b-tree from its root. PageFile
 * checks the file header and hands out whole pages, and ScanPages goes through them by number,
 * passing over free pages and those of other types. For each cell, Payload joins the local bytes
 * with any overflow pages and DecodeRecord splits them into values. Every step answers with
 * nothing when the bytes make no sense, so a damaged cell costs only itself and the scan goes on
 * with the next.
 */
#include "tokens/PageScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string_view>

namespace zorv::tokens {

namespace {

// The file format's page types.
constexpr unsigned char kIndexInterior = 0x02;
constexpr unsigned char kIndexLeaf = 0x0A;
constexpr unsigned char kTableLeaf = 0x0D;

class PageFile {
 public:
  explicit PageFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    std::string header;
    // Each early return leaves pageSize_ at 0, which IsReadable reports as unreadable.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !readAt(0, 100, header) ||
        header.compare(0, 16, std::string_view("SQLite format 3\0", 16)) != 0)
      return;
    pageSize_ =
        (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    // 65536 does not fit the two header bytes, so the format writes it as 1.
    if (pageSize_ == 1)
      pageSize_ = 65536;
    if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) {
      pageSize_ = 0;
      return;
    }
    // Header byte 20 is the number of bytes reserved at the end of every page, which hold no cells
    // or overflow data.
    usable_ = pageSize_ - static_cast<unsigned char>(header[20]);
    // Counted from the file's real size, not from its header, so a file cut short is scanned up to
    // its last whole page.
    pages_ = static_cast<std::uint32_t>(info.st_size / pageSize_);
    freeListTrunk_ = Big32(header, 32);
  }
  ~PageFile() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // With at least 480 usable bytes the subtractions in Payload cannot fall below zero: the
  // smallest minLocal is 468 * 32 / 255 - 23 = 35.
  bool IsReadable() const { return pageSize_ != 0 && usable_ >= 480; }
  std::uint32_t Pages() const { return pages_; }
  std::size_t Usable() const { return usable_; }

  // Page `number` (from 1); false when it lies outside the file.
  bool Page(std::uint32_t number, std::string& page) const {
    return number >= 1 && number <= pages_ &&
           readAt(static_cast<off_t>(std::uint64_t{number - 1} * pageSize_), pageSize_, page);
  }

  // The pages of the free list (trunks and leaves), as far as it reads.
  std::set<std::uint32_t> FreePages() const {
    std::set<std::uint32_t> free;
    std::string page;
    // A trunk page holds the next trunk's number, a count of leaves, then their numbers. Stopping
    // at a page already in the set ends a chain that damage has turned into a loop.
    for (std::uint32_t trunk = freeListTrunk_;
         trunk != 0 && !free.contains(trunk) && Page(trunk, page); trunk = Big32(page, 0)) {
      free.insert(trunk);
      const std::uint32_t leaves = Big32(page, 4);
      // The count comes from the page and may be damaged, so the usable size bounds it as well:
      // 4096 bytes have room for 1022 leaves.
      for (std::uint32_t i = 0; i < leaves && 8 + 4 * (i + 1) <= usable_; ++i)
        free.insert(Big32(page, 8 + 4 * i));
    }
    return free;
  }

  static std::uint32_t Big32(std::string_view bytes, std::size_t at) {
    // Past the end gives 0, which as a page number means no page, so chains simply end there.
    if (at + 4 > bytes.size())
      return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  }

 private:
  bool readAt(off_t offset, std::size_t size, std::string& out) const {
    out.resize(size);
    // A short read counts as a failure, so callers see either a full page or none.
    return fd_ >= 0 && ::pread(fd_, out.data(), size, offset) == static_cast<ssize_t>(size);
  }

  int fd_ = -1;
  std::size_t pageSize_ = 0;
  std::size_t usable_ = 0;
  std::uint32_t pages_ = 0;
  std::uint32_t freeListTrunk_ = 0;
};

std::size_t Big16(std::string_view bytes, std::size_t at) {
  return at + 2 > bytes.size()
             ? 0
             : (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) << 8) |
                   static_cast<unsigned char>(bytes[at + 1]);
}

// A variable-length integer at `at`; nullopt past the end.
std::optional<std::int64_t> Varint(std::string_view bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= bytes.size())
      return std::nullopt;
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    // The first eight bytes give 7 bits each and the ninth gives all 8, which makes 64. In shorter
    // numbers a clear top bit marks the last byte: 0x81 0x00 is 128.
    if (i == 8)
      return static_cast<std::int64_t>((value << 8) | byte);
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0)
      return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

// The values of a record; nullopt when it does not decode.
std::optional<std::vector<ScannedValue>> DecodeRecord(std::string_view payload) {
  std::size_t at = 0;
  const std::optional<std::int64_t> headerSize = Varint(payload, at);
  if (!headerSize || *headerSize < 1 || static_cast<std::uint64_t>(*headerSize) > payload.size())
    return std::nullopt;
  std::vector<std::int64_t> types;
  while (at < static_cast<std::size_t>(*headerSize)) {
    const std::optional<std::int64_t> type = Varint(payload, at);
    // Types 10 and 11 are reserved by the format and have no defined size, so the values after
    // them could not be located.
    if (!type || *type < 0 || *type == 10 || *type == 11)
      return std::nullopt;
    types.push_back(*type);
  }
  std::size_t body = at;
  std::vector<ScannedValue> values;
  for (const std::int64_t type : types) {
    ScannedValue value;
    static constexpr std::size_t kIntegerSizes[] = {0, 1, 2, 3, 4, 6, 8};
    if (type == 0) {
      value.kind = ScannedValue::Kind::Null;
    } else if (type <= 6 || type == 8 || type == 9) {
      value.kind = ScannedValue::Kind::Integer;
      if (type <= 6) {
        const std::size_t size = kIntegerSizes[type];
        if (body + size > payload.size())
          return std::nullopt;
        // Starting from all ones when the top bit is set extends the sign: the single byte 0xFE
        // becomes -2, not 254.
        std::uint64_t bits =
            static_cast<unsigned char>(payload[body]) & 0x80 ? ~std::uint64_t{0} : 0;
        for (std::size_t i = 0; i < size; ++i)
          bits = (bits << 8) | static_cast<unsigned char>(payload[body + i]);
        value.integer = static_cast<std::int64_t>(bits);
        body += size;
      } else {
        // Types 8 and 9 are the integers 0 and 1 themselves and take no bytes in the body.
        value.integer = type == 9 ? 1 : 0;
      }
    } else if (type == 7) {
      value.kind = ScannedValue::Kind::Real;
      // Only the kind of a real is kept. Its eight bytes are stepped over, and the check after the
      // loop catches a last one that runs past the end.
      body += 8;
    } else {
      // From 12 on, even types are blobs and odd ones texts, with the length in the type: 22 is a
      // blob of 5 bytes, 23 a text of 5.
      const auto size = static_cast<std::size_t>((type - 12) / 2);
      if (body + size > payload.size())
        return std::nullopt;
      value.kind = type % 2 == 1 ? ScannedValue::Kind::Text : ScannedValue::Kind::Blob;
      value.bytes.assign(payload.substr(body, size));
      body += size;
    }
    values.push_back(std::move(value));
  }
  if (body > payload.size())
    return std::nullopt;
  return values;
}

// The payload of the cell at `at`: its local part, then its overflow pages.
std::optional<std::string> Payload(const PageFile& file, std::string_view page, std::size_t at,
                                   std::int64_t size, bool tableLeaf) {
  const std::size_t usable = file.Usable();
  if (size < 0 || static_cast<std::uint64_t>(size) > 1u << 30)
    return std::nullopt;
  const auto total = static_cast<std::size_t>(size);
  // SQLite's own rule for how much of a payload stays in the cell; it must match exactly, or the
  // overflow page number is read from the wrong place. In an index with 4096 usable bytes the
  // limits are 1002 and 489. A payload of 5000 gives k = 489 + 4511 % 4092 = 908, which stays
  // local, and the other 4092 bytes fill one overflow page. One of 6000 gives 1908, over the
  // limit, so 489 stay.
  const std::size_t maxLocal = tableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  const std::size_t minLocal = (usable - 12) * 32 / 255 - 23;
  std::size_t local = total;
  if (total > maxLocal) {
    const std::size_t k = minLocal + (total - minLocal) % (usable - 4);
    local = k <= maxLocal ? k : minLocal;
  }
  if (at + local > page.size() || at + local > usable)
    return std::nullopt;
  std::string payload(page.substr(at, local));
  if (local == total)
    return payload;
  std::uint32_t next = PageFile::Big32(page, at + local);
  std::string overflow;
  std::set<std::uint32_t> seen;
  while (payload.size() < total) {
    // Page numbers already seen are refused, so a damaged chain cannot go round in circles.
    if (next == 0 || !seen.insert(next).second || !file.Page(next, overflow))
      return std::nullopt;
    const std::size_t take = std::min(total - payload.size(), usable - 4);
    // The first four bytes of an overflow page are the number of the next one.
    payload.append(overflow, 4, take);
    next = PageFile::Big32(overflow, 0);
  }
  return payload;
}

}  // namespace

void ScanPages(const std::string& path, PageKind kind, std::size_t columns,
               const std::function<void(const ScannedRecord&)>& visit) {
  const PageFile file(path);
  if (!file.IsReadable())
    return;
  const std::set<std::uint32_t> free = file.FreePages();
  std::string page;
  for (std::uint32_t number = 1; number <= file.Pages(); ++number) {
    if (free.contains(number) || !file.Page(number, page))
      continue;
    // Page 1 begins with the 100-byte file header. Its cell pointers still count from the start of
    // the page.
    const std::size_t header = number == 1 ? 100 : 0;
    const auto type = static_cast<unsigned char>(page[header]);
    const bool wanted = kind == PageKind::RowidTable ? type == kTableLeaf
                                                     : type == kIndexLeaf || type == kIndexInterior;
    if (!wanted)
      continue;
    const std::size_t cells = Big16(page, header + 3);
    const std::size_t pointers = header + (type == kIndexInterior ? 12 : 8);
    for (std::size_t cell = 0; cell < cells; ++cell) {
      std::size_t at = Big16(page, pointers + 2 * cell);
      // A damaged cell count can lead past the page's end, where Big16 gives 0; that is below
      // `pointers`, so such cells are skipped here.
      if (at < pointers || at >= file.Usable())
        continue;
      if (type == kIndexInterior)
        at += 4;  // the left child's page number
      const std::optional<std::int64_t> size = Varint(page, at);
      ScannedRecord record;
      if (type == kTableLeaf) {
        // In a table leaf the row id stands between the size and the payload, so reading it also
        // moves `at` to the payload.
        record.rowid = Varint(page, at);
        if (!record.rowid)
          continue;
      }
      if (!size)
        continue;
      const std::optional<std::string> payload = Payload(file, page, at, *size, type == kTableLeaf);
      if (!payload)
        continue;
      std::optional<std::vector<ScannedValue>> values = DecodeRecord(*payload);
      // The column count keeps out most records of other tables and indexes, and lets `visit`
      // index the values up to that count.
      if (!values || values->size() != columns)
        continue;
      record.values = std::move(*values);
      visit(record);
    }
  }
}

}  // namespace zorv::tokens
