#include "tokens/TokenExchange.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "common/Latin1.h"
#include "platform/FileExists.h"
#include "platform/InstallDirectory.h"
#include "tokens/CategoryTable.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"
#include "tokens/TokenTable.h"

namespace zorv::tokens {

namespace {

// ---- Writing ----

// The export is handed to its output in pieces of about this size.
constexpr std::size_t kOutputPiece = std::size_t{256} * 1024;

// "#RRGGBB" for a colour of 24 bits, else the number itself (-1 is "none").
std::string ColourText(Colour colour) {
  // A value outside the 24-bit range stays a bare JSON number, so -1 comes out as -1 without
  // quotes. Everything else becomes a string that already includes its quotes, and readColour
  // takes both forms back.
  if (colour < 0 || colour > kWhite)
    return std::to_string(colour);
  char text[16];
  std::snprintf(text, sizeof text, "\"#%02X%02X%02X\"", RedOf(colour), GreenOf(colour),
                BlueOf(colour));
  return text;
}

// Any value but 0 becomes true, and readFlag turns true into 1, so a stored 5 comes back as 1
// after a round trip.
const char* Flag(std::uint8_t value) {
  return value != 0 ? "true" : "false";
}

// The file's text, passed on to the output piece by piece.
class ExportText {
 public:
  explicit ExportText(TokenFileOutput& out) : out_(out) {}

  void Put(std::string_view utf8) {
    text_ += utf8;
    if (text_.size() >= kOutputPiece)
      Flush();
  }
  void PutQuoted(std::string_view latin1) { AppendJsonQuoted(text_, Latin1AsUtf8(latin1, utf8_)); }
  bool Flush() {
    if (ok_ && !text_.empty())
      ok_ = out_.Write(text_);
    text_.clear();
    return ok_;
  }
  bool Ok() const { return ok_; }

 private:
  TokenFileOutput& out_;
  std::string text_;
  std::string utf8_;
  bool ok_ = true;
};

void WriteToken(ExportText& out, const TokenRecord& token) {
  out.Put("        {\n          \"name\": ");
  out.PutQuoted(token.name);
  out.Put(",\n          \"description\": ");
  out.PutQuoted(token.description);
  out.Put(",\n          \"token\": ");
  out.PutQuoted(token.token);
  out.Put(",\n          \"protected\": " + std::to_string(token.protectedFlag) +
          ",\n          \"leftArrow\": " + std::to_string(token.leftArrow) +
          ",\n          \"lrScroll\": " + Flag(token.lrScroll) +
          ",\n          \"udScroll\": " + Flag(token.udScroll) + "\n        }");
}

// One category object of the file, written as its tokens are read. A group
// that only names where its tokens go (`record` null) is written only when it
// has a token.
class CategoryGroup {
 public:
  CategoryGroup(ExportText& out, bool& firstCategory, std::string_view name,
                const CategoryRecord* record)
      : out_(out), firstCategory_(firstCategory), name_(name), record_(record) {}

  void Token(const TokenRecord& token) {
    if (!begun_)
      begin();
    out_.Put(tokens_ == 0 ? "\n" : ",\n");
    WriteToken(out_, token);
    ++tokens_;
  }
  void End() {
    if (!begun_ && record_ == nullptr)
      return;
    if (!begun_)
      begin();
    out_.Put(tokens_ == 0 ? "]\n    }" : "\n      ]\n    }");
  }

 private:
  void begin() {
    begun_ = true;
    out_.Put(firstCategory_ ? "\n    {\n      \"name\": " : ",\n    {\n      \"name\": ");
    firstCategory_ = false;
    out_.PutQuoted(name_);
    out_.Put(",\n");
    if (record_ != nullptr)
      out_.Put("      \"foreColor\": " + ColourText(record_->foreColor) +
               ",\n      \"backColor\": " + ColourText(record_->backColor) +
               ",\n      \"hidden\": " + Flag(record_->hidden) + ",\n");
    out_.Put("      \"tokens\": [");
  }

  ExportText& out_;
  bool& firstCategory_;
  std::string_view name_;
  const CategoryRecord* record_;
  bool begun_ = false;
  int tokens_ = 0;
};

// ---- Reading ----

// Texts are kept up to this many bytes: more than the UTF-8 of the largest
// capacity (999 Latin-1 characters), so that no cut is ever seen.
constexpr std::size_t kKeptText = 4096;

// What the reader hands on, in file order.
class TokenFileVisitor {
 public:
  virtual ~TokenFileVisitor() = default;
  // A category, with the fields that came before its tokens.
  virtual bool BeginCategory(const FileCategory& category) = 0;
  virtual bool Token(const TokenRecord& token) = 0;
  // The category with all its fields; `changed` when some came after its tokens.
  virtual bool EndCategory(const FileCategory& category, bool changed) = 0;
};

class CheckOnly : public TokenFileVisitor {
 public:
  bool BeginCategory(const FileCategory&) override { return true; }
  bool Token(const TokenRecord&) override { return true; }
  bool EndCategory(const FileCategory&, bool) override { return true; }
};

class Collector : public TokenFileVisitor {
 public:
  bool BeginCategory(const FileCategory& category) override {
    file.categories.push_back(category);
    return true;
  }
  bool Token(const TokenRecord& token) override {
    file.categories.back().tokens.push_back(token);
    return true;
  }
  bool EndCategory(const FileCategory& category, bool) override {
    file.categories.back().kind = category.kind;
    file.categories.back().record = category.record;
    return true;
  }
  TokenFile file;
};

// One member's value, as the reader gave it.
struct Field {
  JsonEvent kind = JsonEvent::Null;
  std::uint64_t offset = 0;
  std::string text;
  bool cut = false;
  bool outside = false;  // a character outside Windows-1252
  bool nul = false;
  bool boolean = false;
};

// The members of one object, by key; keys are never given twice.
template <std::size_t N>
struct Members {
  std::array<Field, N> field;
  std::array<std::size_t, N> order{};  // keys in file order
  std::size_t count = 0;
  unsigned seen = 0;
  bool Has(std::size_t key) const { return (seen & (1u << key)) != 0; }
};

constexpr std::array<std::string_view, 3> kFileKeys = {"format", "version", "categories"};
enum FileKey : std::size_t { kFormat, kVersion, kCategories };
constexpr std::array<std::string_view, 5> kCategoryKeys = {"name", "foreColor", "backColor",
                                                           "hidden", "tokens"};
enum CategoryKey : std::size_t { kCategoryName, kForeColor, kBackColor, kHidden, kTokens };
constexpr std::array<std::string_view, 7> kTokenKeys = {
    "name", "description", "token", "protected", "leftArrow", "lrScroll", "udScroll"};
enum TokenKey : std::size_t {
  kTokenName,
  kDescription,
  kFormula,
  kProtected,
  kLeftArrow,
  kLrScroll,
  kUdScroll
};

template <std::size_t N>
std::size_t KeyIndex(const JsonReader& reader, const std::array<std::string_view, N>& keys) {
  if (!reader.TextCut())
    for (std::size_t i = 0; i < N; ++i)
      if (reader.Text() == keys[i])
        return i;
  return N;
}

// An unknown key of an object, reported once the fields before it are.
struct UnknownKey {
  bool found = false;
  std::uint64_t offset = 0;
  std::string key;
};

// A list whose reading waits until the object around it has been read.
struct Deferred {
  bool found = false;
  std::uint64_t offset = 0;
  int depth = 0;
};

enum class ReadResult { Done, Fault, Stopped };

// Reads a token file from its source, checking it as it goes, and hands each
// category and token to the visitor as soon as it is known. The lists of
// categories and tokens are read where they stand, unless the keys they
// depend on (the format and version; a category's name) come after them:
// then they are skipped and read again once the object around them is.
class TokenFileReader {
 public:
  TokenFileReader(JsonSource& source, TokenFileVisitor& visitor, std::string& error)
      : source_(source), visitor_(visitor), error_(error) {}

  ReadResult Read() {
    bool ok = readDocument();
    if (ok)
      return ReadResult::Done;
    return stopped_ ? ReadResult::Stopped : ReadResult::Fault;
  }

 private:
  bool fail(std::uint64_t offset, std::string_view what) {
    JsonPosition at = PositionOf(source_, offset);
    error_ = std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + std::string(what);
    return false;
  }
  bool jsonFault() { return fail(jsonError_.offset, jsonError_.what); }
  bool stop() {
    stopped_ = true;
    return false;
  }

  // The value after a key, kept in `field`; lists and objects are skipped.
  bool readField(JsonReader& reader, Field& field) {
    JsonEvent event = reader.Next();
    field.kind = event;
    field.offset = reader.Offset();
    if (event == JsonEvent::String || event == JsonEvent::Number) {
      field.text = reader.Text();
      field.cut = reader.TextCut();
      field.outside = event == JsonEvent::String && reader.OutsideEightBit();
      field.nul = event == JsonEvent::String && reader.HasNul();
    }
    field.boolean = event == JsonEvent::Boolean && reader.Boolean();
    return reader.SkipValue(event) || jsonFault();
  }

  bool skipField(JsonReader& reader) { return reader.SkipValue(reader.Next()) || jsonFault(); }

  // The key of an object whose keys are `keys`: its index, or N for an
  // unknown key; a known key given twice is a fault.
  template <std::size_t N, std::size_t M>
  bool readKey(JsonReader& reader, const std::array<std::string_view, N>& keys, Members<M>& members,
               std::size_t& key) {
    key = KeyIndex(reader, keys);
    if (key < N && members.Has(key))
      return fail(reader.Offset(), "the key \"" + reader.Text() + "\" is given twice");
    if (key < N)
      members.seen |= 1u << key;
    return true;
  }

  static void noteUnknown(UnknownKey& unknown, const JsonReader& reader) {
    if (unknown.found)
      return;
    unknown.found = true;
    unknown.offset = reader.Offset();
    unknown.key = reader.Text();
  }

  bool expect(const Field& field, JsonEvent kind, std::string_view what) {
    return field.kind == kind || fail(field.offset, std::string(what) + " was expected");
  }

  bool readInteger(const Field& field, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (!expect(field, JsonEvent::Number, "a whole number"))
      return false;
    const char* end = field.text.data() + field.text.size();
    auto [stop, fault] = std::from_chars(field.text.data(), end, out);
    if (field.cut || fault != std::errc() || stop != end || out < low || out > high)
      return fail(field.offset, "a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + " was expected");
    return true;
  }

  bool readFlag(const Field& field, std::uint8_t& out) {
    if (!expect(field, JsonEvent::Boolean, "true or false"))
      return false;
    out = field.boolean ? 1 : 0;
    return true;
  }

  // "#RRGGBB" or the colour's number.
  bool readColour(const Field& field, Colour& out) {
    if (field.kind == JsonEvent::String) {
      const std::string& text = field.text;
      unsigned rgb = 0;
      auto [stop, fault] = std::from_chars(text.data() + std::min<std::size_t>(1, text.size()),
                                           text.data() + text.size(), rgb, 16);
      if (text.size() != 7 || text[0] != '#' || fault != std::errc() ||
          stop != text.data() + text.size())
        return fail(field.offset, "a colour such as \"#FF8000\" was expected");
      out = MakeColour(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8),
                       static_cast<int>(rgb));
      return true;
    }
    if (field.kind != JsonEvent::Number)
      return fail(field.offset, "a colour such as \"#FF8000\" was expected");
    std::int64_t number = 0;
    if (!readInteger(field, std::numeric_limits<Colour>::min(), std::numeric_limits<Colour>::max(),
                     number))
      return false;
    out = static_cast<Colour>(number);
    return true;
  }

  // A text of the file: a string of Windows-1252 characters without NUL, which
  // the program's texts cannot hold. `owner` names the token or category.
  template <typename Owner>
  bool readText(const Field& field, std::string& out, Owner owner, std::string_view name,
                std::size_t capacity) {
    if (!expect(field, JsonEvent::String, "a text in double quotes"))
      return false;
    const char* fault = field.outside ? " has a character outside Windows-1252 in its "
                        : field.nul   ? " has a NUL character (\\u0000) in its "
                                      : nullptr;
    if (fault != nullptr)
      return fail(field.offset, owner() + fault + std::string(name) + "; nothing was imported");
    AssignFromUtf8(out, field.text, capacity);
    return true;
  }

  bool readDocument() {
    JsonReader reader(source_, jsonError_, kKeptText);
    JsonEvent event = reader.Next();
    if (event == JsonEvent::Fault)
      return jsonFault();
    if (event != JsonEvent::ObjectBegin)
      return fail(reader.Offset(), "the file was expected");
    const std::uint64_t documentOffset = reader.Offset();
    Members<3> members;
    Deferred deferred;
    while ((event = reader.Next()) != JsonEvent::ObjectEnd) {
      if (event != JsonEvent::Key)
        return jsonFault();
      std::size_t key = 0;
      if (!readKey(reader, kFileKeys, members, key))
        return false;
      if (key == kFileKeys.size())
        return fail(reader.Offset(), "unknown key \"" + reader.Text() + "\" in the file");
      if (key == kCategories) {
        event = reader.Next();
        if (event == JsonEvent::Fault)
          return jsonFault();
        if (event != JsonEvent::ArrayBegin)
          return fail(reader.Offset(), "a list of categories was expected");
        if (members.Has(kFormat) && members.Has(kVersion)) {
          if (!readCategories(reader))
            return false;
        } else {
          deferred = {true, reader.Offset(), reader.Depth() - 1};
          if (!reader.SkipValue(event))
            return jsonFault();
        }
        continue;
      }
      Field& field = members.field[key];
      if (!readField(reader, field))
        return false;
      if (key == kFormat && (field.kind != JsonEvent::String || field.text != kTokenFileFormat))
        return fail(field.offset, "the format must be \"" + std::string(kTokenFileFormat) + "\"");
      std::int64_t version = 0;
      if (key == kVersion && !readInteger(field, kTokenFileVersion, kTokenFileVersion, version))
        return false;
    }
    if (reader.Next() != JsonEvent::End)
      return jsonFault();
    for (std::size_t key = 0; key < kFileKeys.size(); ++key)
      if (!members.Has(key))
        return fail(documentOffset, "the file has no \"" + std::string(kFileKeys[key]) + "\"");
    if (!deferred.found)
      return true;
    JsonReader again(source_, jsonError_, deferred.offset, deferred.depth, kKeptText);
    return again.Next() == JsonEvent::ArrayBegin ? readCategories(again) : jsonFault();
  }

  // After the '[' of the list of categories.
  bool readCategories(JsonReader& reader) {
    while (true) {
      JsonEvent event = reader.Next();
      if (event == JsonEvent::ArrayEnd)
        return true;
      if (event == JsonEvent::Fault)
        return jsonFault();
      if (event != JsonEvent::ObjectBegin)
        return fail(reader.Offset(), "a category was expected");
      if (!readCategory(reader))
        return false;
    }
  }

  std::string categoryOwner() const {
    return "the category \"" + Latin1ToUtf8(category_.record.decription) + "\"";
  }

  // The name first, so that faults of the other fields can name their
  // category; then the fields not yet taken, in file order.
  bool takeCategoryFields(Members<5>& members, std::size_t& taken, bool& named) {
    CategoryRecord& record = category_.record;
    if (!named && members.Has(kCategoryName)) {
      named = true;
      if (!readText(
              members.field[kCategoryName], record.decription,
              [] { return std::string("a category"); }, "name", kCategoryNameCapacity))
        return false;
      if (TrimSpaces(record.decription).empty())
        category_.kind = FileCategoryKind::None;
      else if (EqualsNoCase(record.decription, kNoCategoryName))
        category_.kind = FileCategoryKind::NoCategory;
    }
    for (; taken < members.count; ++taken) {
      std::size_t key = members.order[taken];
      const Field& field = members.field[key];
      bool ok = key == kForeColor   ? readColour(field, record.foreColor)
                : key == kBackColor ? readColour(field, record.backColor)
                : key == kHidden    ? readFlag(field, record.hidden)
                : key == kTokens    ? expect(field, JsonEvent::ArrayBegin, "a list of tokens")
                                    : true;
      if (!ok)
        return false;
    }
    return true;
  }

  // After the '{' of a category.
  bool readCategory(JsonReader& reader) {
    const std::uint64_t objectOffset = reader.Offset();
    category_ = FileCategory{};
    category_.record.backColor = kWhite;
    Members<5> members;
    UnknownKey unknown;
    Deferred deferred;
    std::size_t taken = 0;
    bool named = false, begun = false;
    JsonEvent event;
    while ((event = reader.Next()) != JsonEvent::ObjectEnd) {
      if (event != JsonEvent::Key)
        return jsonFault();
      std::size_t key = 0;
      if (!readKey(reader, kCategoryKeys, members, key))
        return false;
      if (key == kCategoryKeys.size())
        noteUnknown(unknown, reader);
      if (key == kCategoryKeys.size() || (unknown.found && key != kCategoryName)) {
        if (!skipField(reader))
          return false;
        continue;
      }
      if (key == kTokens) {
        JsonEvent list = reader.Next();
        if (list == JsonEvent::ArrayBegin && members.Has(kCategoryName) && !begun) {
          begun = true;
          if (!takeCategoryFields(members, taken, named))
            return false;
          if (!visitor_.BeginCategory(category_))
            return stop();
          if (!readTokens(reader))
            return false;
          continue;
        }
        if (list == JsonEvent::ArrayBegin)
          deferred = {true, reader.Offset(), reader.Depth() - 1};
        members.field[kTokens].kind = list;
        members.field[kTokens].offset = reader.Offset();
        members.order[members.count++] = kTokens;
        if (!reader.SkipValue(list))
          return jsonFault();
        continue;
      }
      if (!readField(reader, members.field[key]))
        return false;
      if (key != kCategoryName)
        members.order[members.count++] = key;
    }
    const std::size_t takenBeforeEnd = taken;
    if (!takeCategoryFields(members, taken, named))
      return false;
    if (unknown.found)
      return fail(unknown.offset, "unknown key \"" + unknown.key + "\" in a category");
    if (!named)
      return fail(objectOffset, "a category has no \"name\"");
    if (!begun) {
      if (!visitor_.BeginCategory(category_))
        return stop();
      if (deferred.found) {
        JsonReader again(source_, jsonError_, deferred.offset, deferred.depth, kKeptText);
        if (again.Next() != JsonEvent::ArrayBegin)
          return jsonFault();
        if (!readTokens(again))
          return false;
      }
    }
    return visitor_.EndCategory(category_, begun && taken > takenBeforeEnd) || stop();
  }

  // After the '[' of a category's list of tokens.
  bool readTokens(JsonReader& reader) {
    const std::string owner = categoryOwner();
    while (true) {
      JsonEvent event = reader.Next();
      if (event == JsonEvent::ArrayEnd)
        return true;
      if (event == JsonEvent::Fault)
        return jsonFault();
      if (event != JsonEvent::ObjectBegin)
        return fail(reader.Offset(), "a token was expected");
      if (!readToken(reader, owner))
        return false;
    }
  }

  // After the '{' of a token.
  bool readToken(JsonReader& reader, const std::string& categoryOwner) {
    const std::uint64_t objectOffset = reader.Offset();
    Members<7>& members = tokenMembers_;
    members.count = 0;
    members.seen = 0;
    UnknownKey unknown;
    JsonEvent event;
    while ((event = reader.Next()) != JsonEvent::ObjectEnd) {
      if (event != JsonEvent::Key)
        return jsonFault();
      std::size_t key = 0;
      if (!readKey(reader, kTokenKeys, members, key))
        return false;
      if (key == kTokenKeys.size())
        noteUnknown(unknown, reader);
      if (key == kTokenKeys.size() || (unknown.found && key != kTokenName)) {
        if (!skipField(reader))
          return false;
        continue;
      }
      if (!readField(reader, members.field[key]))
        return false;
      members.order[members.count++] = key;
    }

    TokenRecord& token = token_;
    token.protectedFlag = 0;
    token.leftArrow = 0;
    token.lrScroll = token.udScroll = 0;
    token.name.clear();
    token.description.clear();
    token.token.clear();
    auto owner = [&] {
      return members.Has(kTokenName) ? "the token \"" + Latin1ToUtf8(token.name) + "\""
                                     : "a token of " + categoryOwner;
    };
    if (members.Has(kTokenName) &&
        !readText(
            members.field[kTokenName], token.name, [&] { return "a token of " + categoryOwner; },
            "name", kTokenNameCapacity))
      return false;
    for (std::size_t i = 0; i < members.count; ++i) {
      std::size_t key = members.order[i];
      const Field& field = members.field[key];
      std::int64_t number = 0;
      bool ok = true;
      switch (key) {
        case kDescription:
          ok = readText(field, token.description, owner, "description", kTokenDescriptionCapacity);
          break;
        case kFormula:
          ok = readText(field, token.token, owner, "formula", kTokenTextCapacity);
          break;
        case kProtected:
          ok = readInteger(field, 0, 255, number);
          token.protectedFlag = static_cast<std::uint8_t>(number);
          break;
        case kLeftArrow:
          ok = readInteger(field, std::numeric_limits<std::int16_t>::min(),
                           std::numeric_limits<std::int16_t>::max(), number);
          token.leftArrow = static_cast<std::int16_t>(number);
          break;
        case kLrScroll:
          ok = readFlag(field, token.lrScroll);
          break;
        case kUdScroll:
          ok = readFlag(field, token.udScroll);
          break;
        default:
          break;
      }
      if (!ok)
        return false;
    }
    if (unknown.found)
      return fail(unknown.offset, "unknown key \"" + unknown.key + "\" in a token");
    if (!members.Has(kTokenName))
      return fail(objectOffset, "a token has no \"name\"");
    return visitor_.Token(token) || stop();
  }

  JsonSource& source_;
  TokenFileVisitor& visitor_;
  std::string& error_;
  JsonError jsonError_;
  bool stopped_ = false;
  FileCategory category_;
  Members<7> tokenMembers_;  // reused, so that its texts keep their capacity
  TokenRecord token_;
};

// ---- Importing ----

void UpperInPlace(std::string& latin1) {
  for (char& c : latin1)
    c = ToUpperLatin1(c);
}

// The next free id after `highest`, or nullopt when the ids are used up.
std::optional<std::int32_t> After(std::int64_t highest) {
  // The comparison is made in 64 bits, before adding 1, so the largest 32-bit id gives nullopt
  // instead of an overflow.
  if (highest >= std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(highest + 1);
}

// Rolls back what a failed writer left in a library file: SQLite undoes an
// unfinished transaction from its journal when the file is next read, so the
// file is read once here, and the journal goes with it.
bool RestoreFile(const std::string& path, std::string& error) {
  const std::string journal = path + "-journal";
  if (!platform::FileExists(journal))
    return true;
  {
    SqliteDatabase db;
    std::string ignored;
    if (db.Open(path) == SQLITE_OK)
      db.QueryInt("SELECT count(*) FROM sqlite_schema", ignored);
  }
  if (!platform::FileExists(journal))
    return true;
  error += "; " + path + " keeps its journal, which undoes the import when the library is " +
           "next opened";
  return false;
}

// The steps of an import, on one connection to the token file with the
// category file attached, so that one transaction covers both files. The
// names of the tokens already in the library are indexed in a temporary
// table, which SQLite keeps in a file of its own once it outgrows its cache.
class TokenImport : public TokenFileVisitor {
 public:
  TokenImport(std::string_view directory, bool replace, MessageSink& messages)
      : directory_(directory),
        tokenPath_(platform::FileInDirectory(directory, kTokensFileName)),
        categoryPath_(platform::FileInDirectory(directory, kCategoriesFileName)),
        replace_(replace),
        messages_(messages) {}
  ~TokenImport() override { Abandon(); }
  TokenImport(const TokenImport&) = delete;
  TokenImport& operator=(const TokenImport&) = delete;

  // Opening through the store creates missing files and sets a damaged one
  // aside, as the program does. An empty library gets the standard tokens
  // first: the program seeds only an empty token table, so an import into a
  // fresh installation would otherwise keep them out for good.
  bool OpenAndSeed() {
    {
      TokenStore store;
      if (!store.OpenTokenStore(directory_, kBlack, kWhite, messages_))
        return fail(store.LastError());
      if (store.TokenCount() == 0)
        SeedStandardTokens(store, messages_);
    }
    if (db_.Open(tokenPath_) != SQLITE_OK)
      return failInStore();
    SqliteStatement attach = db_.Prepare("ATTACH DATABASE ?1 AS categoryfile");
    attach.BindUtf8(1, categoryPath_);
    if (!attach.Run() || db_.Execute("PRAGMA main.synchronous=FULL") != SQLITE_OK ||
        db_.Execute("PRAGMA categoryfile.synchronous=FULL") != SQLITE_OK ||
        db_.Execute("PRAGMA temp_store=FILE") != SQLITE_OK ||
        db_.Execute("BEGIN IMMEDIATE") != SQLITE_OK)
      return failInStore();
    begun_ = true;
    writer_.emplace(db_);
    return true;
  }

  // The names of the library's tokens, upper-cased, by category: the first
  // token in CategoryKey order holds a name. Also the highest ids in use.
  bool IndexNames() {
    if (db_.Execute("CREATE TEMP TABLE ImportNames (Category INTEGER NOT NULL, Name TEXT NOT "
                    "NULL, SysID INTEGER NOT NULL, Protected INTEGER NOT NULL, "
                    "PRIMARY KEY (Category, Name)) WITHOUT ROWID") != SQLITE_OK)
      return failInStore();
    // Every category's id counts, also those the program does not list.
    std::string error;
    std::optional<std::int64_t> highest =
        db_.QueryInt("SELECT coalesce(max(SysID), 0) FROM categoryfile.CategoriesDisk", error);
    if (!highest)
      return fail(error);
    highestCategory_ = std::max<std::int64_t>(kReservedHiddenId, *highest);
    findCategory_ = prepare(
        "SELECT SysID FROM categoryfile.CategoriesDisk WHERE CategoryType = ?1 AND Decription = ?2 "
        "COLLATE " +
        std::string(kNoCaseCollation) + " AND SysID NOT IN (0, ?3) ORDER BY SysID LIMIT 1");
    addName_ = prepare(
        "INSERT OR IGNORE INTO temp.ImportNames (Category, Name, SysID, Protected) "
        "VALUES (?1, ?2, ?3, ?4)");
    findName_ =
        prepare("SELECT SysID, Protected FROM temp.ImportNames WHERE Category = ?1 AND Name = ?2");
    protectName_ =
        prepare("UPDATE temp.ImportNames SET Protected = ?3 WHERE Category = ?1 AND Name = ?2");
    SqliteStatement tokens =
        prepare("SELECT Category, SysID, Protected, Name FROM CalcTokens ORDER BY Category, SysID");
    if (!findCategory_.IsValid() || !addName_.IsValid() || !findName_.IsValid() ||
        !protectName_.IsValid() || !tokens.IsValid())
      return failInStore();
    int rc;
    std::string name;
    while ((rc = tokens.Step()) == SQLITE_ROW) {
      std::int64_t sysId = tokens.ColumnInt(1);
      highestToken_ = std::max(highestToken_, sysId);
      AssignFromUtf8(name, tokens.ColumnUtf8(3), kTokenNameCapacity);
      UpperInPlace(name);
      if (!addName(tokens.ColumnInt(0), name, sysId, tokens.ColumnInt(2)))
        return failInStore();
    }
    return rc == SQLITE_DONE || failInStore();
  }

  // The category a file category's tokens go to: found by name, letter case
  // ignored (the lowest SysID wins; the ids kept for the reserved entries
  // never match), or made with the file's fields.
  bool MergeCategory(const FileCategory& category) {
    if (!inTransaction())
      return false;
    categoryMade_ = false;
    if (category.kind != FileCategoryKind::Named) {
      categoryId_ = category.kind == FileCategoryKind::NoCategory ? kNoCategoryId : 0;
      return true;
    }
    findCategory_.Reset();
    findCategory_.Bind(1, kListedCategoryType)
        .BindText(2, category.record.decription)
        .Bind(3, kReservedHiddenId);
    int rc = findCategory_.Step();
    if (rc == SQLITE_ROW) {
      categoryId_ = static_cast<std::int32_t>(findCategory_.ColumnInt(0));
      findCategory_.Reset();
      return true;
    }
    if (rc != SQLITE_DONE)
      return failInStore();
    std::optional<std::int32_t> id = After(highestCategory_);
    if (!id)
      return fail("No free SysID is left for a category");
    if (!writeCategory(category, *id, false))
      return false;
    highestCategory_ = *id;
    categoryId_ = *id;
    categoryMade_ = true;
    ++done_.categoriesAdded;
    return true;
  }

  // A token of the current category: added, or when its name is there
  // already skipped or (with `replace`, unless protected) rewritten.
  bool MergeToken(const TokenRecord& token) {
    if (!inTransaction())
      return false;
    record_ = token;
    record_.category = categoryId_;
    key_ = record_.name;
    UpperInPlace(key_);
    const std::int64_t next = highestToken_ + 1;
    if (!addName(categoryId_, key_, next, token.protectedFlag))
      return failInStore();
    if (db_.ChangedRows() == 1) {
      if (!After(highestToken_))
        return fail("No free SysID is left for a token");
      record_.sysId = static_cast<std::int32_t>(next);
      if (!writer_->Insert(record_))
        return fail(writer_->ErrorText());
      highestToken_ = next;
      ++done_.tokensAdded;
      return true;
    }
    findName_.Reset();
    findName_.Bind(1, categoryId_).BindUtf8(2, key_);
    if (findName_.Step() != SQLITE_ROW)
      return failInStore();
    const std::int64_t sysId = findName_.ColumnInt(0);
    const std::int64_t protectedFlag = findName_.ColumnInt(1);
    findName_.Reset();
    if (!replace_ || protectedFlag != 0) {
      ++done_.tokensSkipped;
      if (protectedFlag != 0)
        ++done_.protectedSkipped;
      return true;
    }
    record_.sysId = static_cast<std::int32_t>(sysId);
    if (!writer_->Update(record_))
      return fail(writer_->ErrorText());
    if (record_.protectedFlag != 0) {
      protectName_.Reset();
      protectName_.Bind(1, categoryId_).BindUtf8(2, key_).Bind(3, record_.protectedFlag);
      if (!protectName_.Run())
        return failInStore();
    }
    ++done_.tokensReplaced;
    return true;
  }

  bool Commit(ImportCounts& counts) {
    finishStatements();
    if (db_.Execute("COMMIT") != SQLITE_OK)
      return failInStore();
    begun_ = false;
    db_.Close();
    counts = done_;
    return true;
  }

  // Drops everything written and leaves both files as they were; the error
  // afterwards.
  const std::string& Abandon() {
    finishStatements();
    if (begun_) {
      db_.Execute("ROLLBACK");
      begun_ = false;
    }
    if (db_.IsOpen()) {
      db_.Close();
      RestoreFile(tokenPath_, error_);
      RestoreFile(categoryPath_, error_);
    }
    return error_;
  }

  bool BeginCategory(const FileCategory& category) override { return MergeCategory(category); }
  bool Token(const TokenRecord& token) override { return MergeToken(token); }
  // Fields that came after the tokens complete a category made here.
  bool EndCategory(const FileCategory& category, bool changed) override {
    return !changed || !categoryMade_ || writeCategory(category, categoryId_, true);
  }

 private:
  bool fail(std::string error) {
    error_ = std::move(error);
    return false;
  }
  bool failInStore() { return fail(db_.ErrorText()); }
  // SQLite ends a transaction by itself after some errors (a full disk, an
  // I/O error); nothing may be written after that, outside of it.
  bool inTransaction() {
    return db_.InTransaction() || fail(error_.empty() ? "the transaction ended early" : error_);
  }

  SqliteStatement prepare(const std::string& sql) { return db_.Prepare(sql); }

  bool addName(std::int64_t category, std::string_view upperName, std::int64_t sysId,
               std::int64_t protectedFlag) {
    addName_.Reset();
    addName_.Bind(1, category).BindUtf8(2, upperName).Bind(3, sysId).Bind(4, protectedFlag);
    return addName_.Run();
  }

  bool writeCategory(const FileCategory& category, std::int32_t id, bool update) {
    CategoryRecord record = category.record;
    record.sysId = id;
    record.categoryType = kListedCategoryType;
    CategoryTable disk(db_, "categoryfile.CategoriesDisk");
    return (update ? disk.Update(record) : disk.Insert(record)) || fail(disk.ErrorText());
  }

  // Statements end before the connection does.
  void finishStatements() {
    writer_.reset();
    findCategory_ = SqliteStatement();
    addName_ = SqliteStatement();
    findName_ = SqliteStatement();
    protectName_ = SqliteStatement();
  }

  std::string directory_;
  std::string tokenPath_;
  std::string categoryPath_;
  bool replace_;
  MessageSink& messages_;
  SqliteDatabase db_;
  std::optional<TokenWriter> writer_;
  SqliteStatement findCategory_, addName_, findName_, protectName_;
  bool begun_ = false;
  std::int64_t highestCategory_ = kReservedHiddenId;
  std::int64_t highestToken_ = 0;
  std::int32_t categoryId_ = 0;
  bool categoryMade_ = false;
  TokenRecord record_;
  std::string key_;
  ImportCounts done_;
  std::string error_;
};

// Whether the import would seed the library first: it has no tokens (or
// cannot be read, and will be set aside).
bool NeedsSeed(std::string_view directory) {
  SilentMessageSink messages;
  TokenStore store;
  return !store.OpenTokenStore(directory, kBlack, kWhite, messages, StoreAccess::ReadOnly) ||
         store.TokenCount() <= 0;
}

}  // namespace

bool WriteTokenFile(std::string_view directory, bool includeProtected, TokenFileOutput& out,
                    std::string& error) {
  SilentMessageSink messages;
  TokenStore store;
  if (!store.OpenTokenStore(directory, kBlack, kWhite, messages, StoreAccess::ReadOnly)) {
    error = store.LastError();
    return false;
  }
  std::vector<CategoryRecord> categories = store.ListedCategories();
  store.Close();

  // The tokens are read category by category on a connection of their own,
  // in one read transaction, so that they are one state of the file.
  const std::string path = platform::FileInDirectory(directory, kTokensFileName);
  SqliteDatabase db;
  const bool haveTokens = platform::FileExists(path);
  if (haveTokens &&
      (db.Open(path) != SQLITE_OK || db.Execute("PRAGMA query_only=ON") != SQLITE_OK ||
       db.Execute("BEGIN") != SQLITE_OK)) {
    error = path + ": " + db.ErrorText();
    return false;
  }
  TokenTable table(db);
  ExportText text(out);
  bool readFailed = false;
  auto tokensOf = [&](std::int64_t first, std::int64_t last, CategoryGroup& group) {
    if (!haveTokens || first > last || readFailed || !text.Ok())
      return;
    readFailed = !table.ForEachInCategories(first, last, [&](const TokenRecord& token) {
      if (token.protectedFlag == 0 || includeProtected)
        group.Token(token);
    });
  };

  text.Put("{\n  \"format\": " + JsonQuote(kTokenFileFormat) +
           ",\n  \"version\": " + std::to_string(kTokenFileVersion) + ",\n  \"categories\": [");
  bool first = true;
  std::vector<std::int64_t> listed;
  for (const CategoryRecord& category : categories) {
    listed.push_back(category.sysId);
    // The no-category entry takes its colours from the settings, not the file.
    bool noCategory = category.sysId == kNoCategoryId;
    CategoryGroup group(text, first, noCategory ? kNoCategoryName : category.decription,
                        noCategory ? nullptr : &category);
    tokensOf(category.sysId, category.sysId, group);
    group.End();
  }
  // Tokens of no listed category, in CategoryKey order: the ranges between
  // the listed ids.
  std::sort(listed.begin(), listed.end());
  CategoryGroup unfiled(text, first, "", nullptr);
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t id : listed) {
    tokensOf(from, id - 1, unfiled);
    from = id + 1;
  }
  tokensOf(from, std::numeric_limits<std::int64_t>::max(), unfiled);
  unfiled.End();
  text.Put(first ? "]\n}\n" : "\n  ]\n}\n");
  if (readFailed) {
    error = table.ErrorText();
    return false;
  }
  if (!text.Flush()) {
    error = "the file could not be written";
    return false;
  }
  return true;
}

std::optional<TokenFile> ReadTokenFile(std::string_view utf8, std::string& error) {
  JsonTextSource source(utf8);
  Collector collector;
  if (TokenFileReader(source, collector, error).Read() != ReadResult::Done)
    return std::nullopt;
  return std::move(collector.file);
}

ImportResult ImportTokenFile(std::string_view directory, JsonSource& file, bool replace,
                             MessageSink& messages, ImportCounts& counts, std::string& error) {
  // Seeding writes to the library before the file is read, so a library
  // that gets the standard tokens is only touched once the file is sound.
  if (NeedsSeed(directory)) {
    CheckOnly check;
    if (TokenFileReader(file, check, error).Read() != ReadResult::Done)
      return ImportResult::FileFault;
  }
  TokenImport import(directory, replace, messages);
  if (!import.OpenAndSeed() || !import.IndexNames()) {
    error = import.Abandon();
    return ImportResult::Failed;
  }
  ReadResult read = TokenFileReader(file, import, error).Read();
  if (read == ReadResult::Fault) {
    import.Abandon();
    return ImportResult::FileFault;
  }
  if (read == ReadResult::Stopped || !import.Commit(counts)) {
    error = import.Abandon();
    return ImportResult::Failed;
  }
  return ImportResult::Imported;
}

bool ImportTokenFile(std::string_view directory, const TokenFile& file, bool replace,
                     MessageSink& messages, ImportCounts& counts, std::string& error) {
  TokenImport import(directory, replace, messages);
  bool ok = import.OpenAndSeed() && import.IndexNames();
  for (const FileCategory& category : file.categories) {
    ok = ok && import.MergeCategory(category);
    for (const TokenRecord& token : category.tokens)
      ok = ok && import.MergeToken(token);
  }
  if (ok && import.Commit(counts))
    return true;
  error = import.Abandon();
  return false;
}

}  // namespace zorv::tokens
