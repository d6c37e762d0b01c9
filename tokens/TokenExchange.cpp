/*
 * Turns a token library into JSON text and brings such text back into a library. Writing groups
 * the store's tokens by category and appends them to one string. Reading parses the text to a JSON
 * tree, which FileReader checks and converts to a TokenFile before anything touches a library, so
 * a fault in the text costs no write. The import then loads the names already on disk into two
 * maps and settles each token against them. Its own writes go through an ImportTransaction, which
 * rolls back unless Commit succeeded.
 */
#include "tokens/TokenExchange.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/Latin1.h"
#include "platform/InstallDirectory.h"
#include "tokens/CategoryTable.h"
#include "tokens/Json.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenTable.h"

namespace zorv::tokens {

namespace {

// ---- Writing ----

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

// The library's texts are Latin-1 while the file is UTF-8, so the conversion has to come before
// the JSON quoting.
std::string Quoted(std::string_view latin1) {
  return JsonQuote(Latin1ToUtf8(latin1));
}

// Any value but 0 becomes true, and readFlag turns true into 1, so a stored 5 comes back as 1
// after a round trip.
const char* Flag(std::uint8_t value) {
  return value != 0 ? "true" : "false";
}

// Leaves out the line end and comma after the closing brace, because only WriteCategory knows
// whether another token follows.
void WriteToken(std::string& out, const TokenRecord& token) {
  out += "        {\n";
  out += "          \"name\": " + Quoted(token.name) + ",\n";
  out += "          \"description\": " + Quoted(token.description) + ",\n";
  out += "          \"token\": " + Quoted(token.token) + ",\n";
  // Written as a number and not through Flag, because 1 and 2 mean different kinds of protection
  // and true would merge them.
  out += "          \"protected\": " + std::to_string(token.protectedFlag) + ",\n";
  out += "          \"leftArrow\": " + std::to_string(token.leftArrow) + ",\n";
  out += std::string("          \"lrScroll\": ") + Flag(token.lrScroll) + ",\n";
  out += std::string("          \"udScroll\": ") + Flag(token.udScroll) + "\n";
  out += "        }";
}

// One category object; `record` is null for the groups that only name where
// their tokens go.
void WriteCategory(std::string& out, std::string_view name, const CategoryRecord* record,
                   const std::vector<const TokenRecord*>& tokens) {
  out += "    {\n";
  out += "      \"name\": " + Quoted(name) + ",\n";
  // Without a record the colours and flag are left out. The reader accepts that, since "name" is
  // the only key it requires of a category.
  if (record != nullptr) {
    out += "      \"foreColor\": " + ColourText(record->foreColor) + ",\n";
    out += "      \"backColor\": " + ColourText(record->backColor) + ",\n";
    out += std::string("      \"hidden\": ") + Flag(record->hidden) + ",\n";
  }
  out += "      \"tokens\": [";
  // The separator goes before each token, so no comma trails the last one. An empty list closes on
  // the same line as [].
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    WriteToken(out, *tokens[i]);
  }
  out += tokens.empty() ? "]\n" : "\n      ]\n";
  out += "    }";
}

// ---- Reading ----

// The Latin-1 form of well-formed UTF-8; false when a character is past U+00FF.
bool StrictLatin1(std::string_view utf8, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // The lead byte gives the top two bits and the next byte the low six. For the bytes C3 A9,
      // (3 << 6) | 0x29 gives E9. C2 and C3 are the only lead bytes whose characters lie from
      // U+0080 to U+00FF, so any other one ends in false.
      latin1 += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

// Checks and converts one JSON text. The read methods return false as soon as one fault is found,
// and the fault's text is in error_ by then, so callers just pass the false on. The text and the
// error string are held by view and reference and must outlive the reader.
class FileReader {
 public:
  FileReader(std::string_view text, std::string& error) : text_(text), error_(error) {}

  std::optional<TokenFile> Read() {
    JsonError fault;
    std::optional<JsonValue> document = ParseJson(text_, fault);
    if (!document) {
      fail(fault.offset, fault.what);
      return std::nullopt;
    }
    TokenFile file;
    if (!readDocument(*document, file))
      return std::nullopt;
    return file;
  }

 private:
  using Kind = JsonValue::Kind;

  // Returns false in every case, so that a check can end in "return fail(...)" or "|| fail(...)".
  // The offset is turned into line and column only here, when there is a fault to report.
  bool fail(std::size_t offset, std::string_view what) {
    JsonPosition at = PositionOf(text_, offset);
    error_ = std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + std::string(what);
    return false;
  }

  bool expect(const JsonValue& value, Kind kind, std::string_view what) {
    return value.kind == kind || fail(value.offset, std::string(what) + " was expected");
  }

  // Calls `read(member)` for each member; keys outside `known` and missing
  // `required` keys are faults.
  template <typename Read>
  bool readMembers(const JsonValue& object, std::string_view what,
                   std::initializer_list<std::string_view> known,
                   std::initializer_list<std::string_view> required, Read read) {
    if (!expect(object, Kind::Object, what))
      return false;
    // Holds views of the member keys, so it must not outlive the object.
    std::set<std::string_view> seen;
    for (const JsonMember& member : object.members) {
      bool isKnown = false;
      for (std::string_view key : known)
        isKnown = isKnown || member.key == key;
      if (!isKnown)
        return fail(member.offset, "unknown key \"" + member.key + "\" in " + std::string(what));
      seen.insert(member.key);
      if (!read(member))
        return false;
    }
    // Looked at only after all members are read, because keys may come in any order. A missing key
    // has no place of its own in the text, so the fault points at the object.
    for (std::string_view key : required)
      if (seen.count(key) == 0)
        return fail(object.offset, std::string(what) + " has no \"" + std::string(key) + "\"");
    return true;
  }

  // Reads the digits from the number's text, so no value passes through floating point. The whole
  // text must be used up: 1.5 and 1e3 both stop after the 1 and are refused. A number too large
  // for 64 bits gives a fault code, and one that fits must still lie from low to high, both
  // included.
  bool readInteger(const JsonValue& value, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (!expect(value, Kind::Number, "a whole number"))
      return false;
    const char* end = value.text.data() + value.text.size();
    auto [stop, fault] = std::from_chars(value.text.data(), end, out);
    if (fault != std::errc() || stop != end || out < low || out > high)
      return fail(value.offset, "a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + " was expected");
    return true;
  }

  bool readFlag(const JsonValue& value, std::uint8_t& out) {
    if (!expect(value, Kind::Boolean, "true or false"))
      return false;
    out = value.boolean ? 1 : 0;
    return true;
  }

  // "#RRGGBB" or the colour's number.
  bool readColour(const JsonValue& value, Colour& out) {
    if (value.kind == Kind::String) {
      // Parsing starts after the first character; the min keeps the start pointer inside an empty
      // text. The length of 7, the '#' and the stop at the end together demand exactly six hex
      // digits: "#FF80G0" stops at the G and is refused.
      const std::string& text = value.text;
      unsigned rgb = 0;
      auto [stop, fault] = std::from_chars(text.data() + std::min<std::size_t>(1, text.size()),
                                           text.data() + text.size(), rgb, 16);
      if (text.size() != 7 || text[0] != '#' || fault != std::errc() ||
          stop != text.data() + text.size())
        return fail(value.offset, "a colour such as \"#FF8000\" was expected");
      out = MakeColour(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8),
                       static_cast<int>(rgb));
      return true;
    }
    std::int64_t number = 0;
    // Tested before readInteger so that a value of the wrong kind gets the message about colours
    // and not the one about whole numbers.
    if (value.kind != Kind::Number)
      return fail(value.offset, "a colour such as \"#FF8000\" was expected");
    if (!readInteger(value, std::numeric_limits<Colour>::min(), std::numeric_limits<Colour>::max(),
                     number))
      return false;
    out = static_cast<Colour>(number);
    return true;
  }

  // A text of the file, which must be a string of Latin-1 characters.
  bool readText(const JsonValue& value, std::string& out, const std::string& owner,
                std::string_view field, std::size_t capacity) {
    if (!expect(value, Kind::String, "a text in double quotes"))
      return false;
    // The whole text is checked before it is cut, so a character outside Latin-1 is a fault even
    // beyond the capacity. Cutting after the conversion counts one byte for each character; a text
    // that is too long is shortened without a message.
    if (!StrictLatin1(value.text, out))
      return fail(value.offset, owner + " has a character outside Latin-1 in its " +
                                    std::string(field) + "; nothing was imported");
    out = CutTo(out, capacity);
    return true;
  }

  bool readDocument(const JsonValue& document, TokenFile& file) {
    // Points into the parsed document. It is set once readMembers succeeds, because "categories"
    // is a required key, and so needs no null test below.
    const JsonValue* categories = nullptr;
    bool ok =
        readMembers(document, "the file", {"format", "version", "categories"},
                    {"format", "version", "categories"}, [&](const JsonMember& member) {
                      const JsonValue& value = member.value;
                      if (member.key == "format")
                        return (value.kind == Kind::String && value.text == kTokenFileFormat) ||
                               fail(value.offset,
                                    "the format must be \"" + std::string(kTokenFileFormat) + "\"");
                      if (member.key == "version") {
                        std::int64_t version = 0;
                        // The same low and high bound accept exactly one version.
                        return readInteger(value, kTokenFileVersion, kTokenFileVersion, version);
                      }
                      categories = &value;
                      return expect(value, Kind::Array, "a list of categories");
                    });
    if (!ok)
      return false;
    for (const JsonValue& item : categories->items) {
      // The entry is added first and filled in place. A fault midway leaves it half filled, but
      // Read then discards the whole TokenFile.
      file.categories.emplace_back();
      if (!readCategory(item, file.categories.back()))
        return false;
    }
    return true;
  }

  bool readCategory(const JsonValue& object, FileCategory& category) {
    CategoryRecord& record = category.record;
    // Stands when the file gives no "backColor".
    record.backColor = kWhite;
    // The name comes first in the check, so that faults of the other fields
    // can name their category.
    for (const JsonMember& member : object.members)
      if (member.key == "name" &&
          !readText(member.value, record.decription, "a category", "name", kCategoryNameCapacity))
        return false;
    std::string owner = "the category \"" + Latin1ToUtf8(record.decription) + "\"";
    // Tokens are read only after all keys of the category have passed, so a fault in the
    // category's own fields is reported before one in its tokens, wherever they stand in the text.
    const JsonValue* tokens = nullptr;
    bool ok =
        readMembers(object, "a category", {"name", "foreColor", "backColor", "hidden", "tokens"},
                    {"name"}, [&](const JsonMember& member) {
                      const JsonValue& value = member.value;
                      if (member.key == "foreColor")
                        return readColour(value, record.foreColor);
                      if (member.key == "backColor")
                        return readColour(value, record.backColor);
                      if (member.key == "hidden")
                        return readFlag(value, record.hidden);
                      if (member.key == "tokens") {
                        tokens = &value;
                        return expect(value, Kind::Array, "a list of tokens");
                      }
                      // Reached only for "name", which was read above.
                      return true;
                    });
    if (!ok)
      return false;
    // Must match what WriteTokenFile produces: the name "" marks tokens without a category, and
    // kNoCategoryName the no-category entry. Names of spaces alone count as empty, and letter case
    // is ignored.
    if (TrimSpaces(record.decription).empty())
      category.kind = FileCategoryKind::None;
    else if (EqualsNoCase(record.decription, kNoCategoryName))
      category.kind = FileCategoryKind::NoCategory;
    // "tokens" is optional, so a file may bring in a category by itself.
    if (tokens == nullptr)
      return true;
    for (const JsonValue& item : tokens->items) {
      category.tokens.emplace_back();
      if (!readToken(item, owner, category.tokens.back()))
        return false;
    }
    return true;
  }

  bool readToken(const JsonValue& object, const std::string& categoryOwner, TokenRecord& token) {
    // Until the name is known, faults can only say which category the token belongs to. The name
    // is therefore read in a first pass, and the lambda below uses the improved owner for the
    // other texts, even when they stand before the name.
    std::string owner = "a token of " + categoryOwner;
    for (const JsonMember& member : object.members) {
      if (member.key != "name")
        continue;
      if (!readText(member.value, token.name, owner, "name", kTokenNameCapacity))
        return false;
      owner = "the token \"" + Latin1ToUtf8(token.name) + "\"";
    }
    return readMembers(
        object, "a token",
        {"name", "description", "token", "protected", "leftArrow", "lrScroll", "udScroll"},
        {"name"}, [&](const JsonMember& member) {
          const JsonValue& value = member.value;
          std::int64_t number = 0;
          if (member.key == "description")
            return readText(value, token.description, owner, "description",
                            kTokenDescriptionCapacity);
          if (member.key == "token")
            return readText(value, token.token, owner, "formula", kTokenTextCapacity);
          if (member.key == "protected") {
            // The number is checked against the range of the field's type first, so the cast
            // cannot change it: 256 is refused and does not wrap to 0.
            if (!readInteger(value, 0, 255, number))
              return false;
            token.protectedFlag = static_cast<std::uint8_t>(number);
            return true;
          }
          if (member.key == "leftArrow") {
            if (!readInteger(value, std::numeric_limits<std::int16_t>::min(),
                             std::numeric_limits<std::int16_t>::max(), number))
              return false;
            token.leftArrow = static_cast<std::int16_t>(number);
            return true;
          }
          if (member.key == "lrScroll")
            return readFlag(value, token.lrScroll);
          if (member.key == "udScroll")
            return readFlag(value, token.udScroll);
          return true;
        });
  }

  std::string_view text_;
  std::string& error_;
};

// ---- Importing ----

// The import's writes, on one connection to the token file with the
// category file attached, so that one transaction covers both files.
class ImportTransaction {
 public:
  bool Begin(std::string_view directory, std::string& error) {
    std::string tokenPath = platform::FileInDirectory(directory, kTokensFileName);
    std::string categoryPath = platform::FileInDirectory(directory, kCategoriesFileName);
    // From here on this file is "main" on the connection, and the category file is reached through
    // the schema name "categoryfile".
    if (db_.Open(tokenPath) != SQLITE_OK)
      return Fail(error);
    SqliteStatement attach = db_.Prepare("ATTACH DATABASE ?1 AS categoryfile");
    attach.BindUtf8(1, categoryPath);
    // Another reader (zorv-eval, a backup) may hold a file for a moment.
    if (db_.Execute("PRAGMA busy_timeout=5000") != SQLITE_OK || !attach.Run() ||
        db_.Execute("PRAGMA main.synchronous=FULL") != SQLITE_OK ||
        db_.Execute("PRAGMA categoryfile.synchronous=FULL") != SQLITE_OK ||
        db_.Execute("BEGIN IMMEDIATE") != SQLITE_OK)
      return Fail(error);
    // Set only after BEGIN succeeded, so the destructor sends no ROLLBACK for a transaction that
    // never started. The steps before it must stay in front of BEGIN: SQLite refuses both ATTACH
    // and a change of synchronous inside a transaction. IMMEDIATE asks for the write lock at once,
    // before the import reads the names it decides by.
    begun_ = true;
    return true;
  }

  // Undoes the writes on every early return of ImportTokenFile. The body runs before db_ is
  // destroyed, so the connection is still there for the ROLLBACK.
  ~ImportTransaction() {
    if (begun_)
      db_.Execute("ROLLBACK");
  }
  ImportTransaction() = default;
  ImportTransaction(const ImportTransaction&) = delete;
  ImportTransaction& operator=(const ImportTransaction&) = delete;

  bool Commit(std::string& error) {
    if (db_.Execute("COMMIT") != SQLITE_OK)
      return Fail(error);
    // A failed COMMIT returns before this line, which leaves the rollback to the destructor.
    begun_ = false;
    return true;
  }

  bool Fail(std::string& error) {
    error = db_.ErrorText();
    return false;
  }

  SqliteDatabase& Db() { return db_; }

 private:
  SqliteDatabase db_;
  bool begun_ = false;
};

// The next free id after `highest`, or nullopt when the ids are used up.
std::optional<std::int32_t> After(std::int64_t highest) {
  // The comparison is made in 64 bits, before adding 1, so the largest 32-bit id gives nullopt
  // instead of an overflow.
  if (highest >= std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(highest + 1);
}

}  // namespace

bool WriteTokenFile(TokenStore& store, bool includeProtected, std::string& out,
                    std::string& error) {
  if (store.TokenCount() < 0) {
    error = store.LastError();
    return false;
  }
  std::vector<CategoryRecord> categories = store.ListedCategories();
  std::vector<TokenRow> rows = store.TokensInCategoryOrder();
  std::unordered_map<std::int32_t, std::vector<const TokenRecord*>> byCategory;
  // Creates an entry for each listed category, even one without tokens, so that the find below
  // also tells whether a token's category is listed.
  for (const CategoryRecord& category : categories)
    byCategory[category.sysId];
  // These lists hold pointers into rows, which must stay unchanged until the text is written.
  std::vector<const TokenRecord*> withoutCategory;
  for (const TokenRow& row : rows) {
    if (row.token.protectedFlag != 0 && !includeProtected)
      continue;
    auto listed = byCategory.find(row.token.category);
    (listed != byCategory.end() ? listed->second : withoutCategory).push_back(&row.token);
  }

  out = "{\n  \"format\": " + JsonQuote(kTokenFileFormat) +
        ",\n  \"version\": " + std::to_string(kTokenFileVersion) + ",\n  \"categories\": [";
  bool first = true;
  auto next = [&] {
    out += first ? "\n" : ",\n";
    first = false;
  };
  // Walks the vector and not the unordered map, whose order is not fixed; the output depends on
  // the order being repeatable.
  for (const CategoryRecord& category : categories) {
    const std::vector<const TokenRecord*>& tokens = byCategory[category.sysId];
    // The no-category entry takes its colours from the settings, not the file.
    if (category.sysId == kNoCategoryId) {
      if (!tokens.empty()) {
        next();
        WriteCategory(out, kNoCategoryName, nullptr, tokens);
      }
      continue;
    }
    next();
    WriteCategory(out, category.decription, &category, tokens);
  }
  if (!withoutCategory.empty()) {
    next();
    WriteCategory(out, "", nullptr, withoutCategory);
  }
  // If first is still true, nothing was written and the list closes as [].
  out += first ? "]\n}\n" : "\n  ]\n}\n";
  return true;
}

std::optional<TokenFile> ReadTokenFile(std::string_view utf8, std::string& error) {
  return FileReader(utf8, error).Read();
}

bool ImportTokenFile(std::string_view directory, const TokenFile& file, bool replace,
                     MessageSink& messages, ImportCounts& counts, std::string& error) {
  {
    // Opening through the store creates missing files and sets a damaged one
    // aside, as the program does. An empty library gets the standard tokens
    // first: the program seeds only an empty token table, so an import into
    // a fresh installation would otherwise keep them out for good.
    TokenStore store;
    if (!store.OpenTokenStore(directory, kBlack, kWhite, messages)) {
      error = store.LastError();
      return false;
    }
    if (store.TokenCount() == 0)
      SeedStandardTokens(store, messages);
  }

  // The store went out of scope with the block above, before this second connection opens. The
  // transaction is declared before the two tables that use its database, so it is destroyed after
  // them.
  ImportTransaction transaction;
  if (!transaction.Begin(directory, error))
    return false;
  SqliteDatabase& db = transaction.Db();
  CategoryTable disk(db, "categoryfile.CategoriesDisk");
  TokenTable tokens(db);

  // The categories a listed name finds: type 7 with a name, and not an id
  // the program keeps for its reserved entries. The lowest SysID wins.
  std::optional<std::int64_t> categoryCount =
      db.QueryInt("SELECT count(*) FROM categoryfile.CategoriesDisk", error);
  if (!categoryCount)
    return false;
  std::map<std::string, std::int32_t> categoryByName;
  // Starting at the reserved id keeps new categories above it even when the table is empty.
  std::int64_t highestCategory = kReservedHiddenId;
  for (const CategoryRecord& category : disk.All()) {
    highestCategory = std::max<std::int64_t>(highestCategory, category.sysId);
    if (category.categoryType == kListedCategoryType && category.sysId != 0 &&
        category.sysId != kReservedHiddenId && !TrimSpaces(category.decription).empty())
      categoryByName.emplace(UpperLatin1(category.decription), category.sysId);
  }

  std::optional<std::int64_t> tokenCount = db.QueryInt("SELECT count(*) FROM CalcTokens", error);
  if (!tokenCount)
    return false;
  // Keyed by category and upper-case name, so the same name may exist in two categories. emplace
  // keeps the first token it meets when a library holds duplicates.
  std::map<std::pair<std::int32_t, std::string>, TokenRecord> existing;
  std::int64_t highestToken = 0;
  if (!tokens.ForEachInCategoryOrder([&](const TokenRecord& token) {
        highestToken = std::max<std::int64_t>(highestToken, token.sysId);
        existing.emplace(std::make_pair(token.category, UpperLatin1(token.name)), token);
      })) {
    error = tokens.ErrorText();
    return false;
  }

  ImportCounts done;
  for (const FileCategory& category : file.categories) {
    std::int32_t categoryId = 0;
    if (category.kind == FileCategoryKind::NoCategory) {
      categoryId = kNoCategoryId;
    } else if (category.kind == FileCategoryKind::Named) {
      // One call both looks up the name and reserves it, with 0 as a placeholder until the id is
      // known. If the file lists "Text" and later "TEXT", the first adds the category and the
      // second finds it.
      auto [found, added] =
          categoryByName.emplace(UpperLatin1(category.record.decription), std::int32_t{0});
      if (added) {
        std::optional<std::int32_t> id = After(highestCategory);
        if (!id) {
          error = "No free SysID is left for a category";
          return false;
        }
        // Only a new category takes colours and flag from the file; one that was found keeps its
        // own.
        CategoryRecord record = category.record;
        record.sysId = *id;
        record.categoryType = kListedCategoryType;
        if (!disk.Insert(record)) {
          error = disk.ErrorText();
          return false;
        }
        highestCategory = *id;
        found->second = *id;
        ++done.categoriesAdded;
      }
      categoryId = found->second;
    }
    for (const TokenRecord& token : category.tokens) {
      TokenRecord record = token;
      record.category = categoryId;
      // The map also holds tokens added earlier in this run, so a name repeated within the file is
      // treated like one already in the library.
      auto [found, added] =
          existing.emplace(std::make_pair(categoryId, UpperLatin1(token.name)), record);
      if (!added) {
        // Protection is judged by the token in the library, not by the flag in the file. Protected
        // tokens count in both totals, even when replace is off.
        if (!replace || found->second.protectedFlag != 0) {
          ++done.tokensSkipped;
          if (found->second.protectedFlag != 0)
            ++done.protectedSkipped;
          continue;
        }
        // The rewritten token keeps its SysID, by which Update is to find the row.
        record.sysId = found->second.sysId;
        if (!tokens.Update(record)) {
          error = tokens.ErrorText();
          return false;
        }
        // Keeps the map in step with the table: if this record is protected, a later token of the
        // same name in the file is skipped.
        found->second = record;
        ++done.tokensReplaced;
        continue;
      }
      std::optional<std::int32_t> id = After(highestToken);
      if (!id) {
        error = "No free SysID is left for a token";
        return false;
      }
      record.sysId = *id;
      if (!tokens.Insert(record)) {
        error = tokens.ErrorText();
        return false;
      }
      highestToken = *id;
      // The map's copy was made before the id was assigned. A later replacement takes its SysID
      // from here, so the copy has to be refreshed.
      found->second = record;
      ++done.tokensAdded;
    }
  }
  if (!transaction.Commit(error))
    return false;
  // Handed over only after the commit, so a failed import leaves the caller's counts as they were.
  counts = done;
  return true;
}

}  // namespace zorv::tokens
