/*
 * Tests the exchange of tokens as JSON text: exporting a library, reading such a text and
 * importing it into another library. The helpers Export, Read and Import take a directory or a
 * text, expect success and hand back the result, so a test can chain them and compare the bytes at
 * the end. Tests that want a failure call the program's functions themselves and check the error
 * and the files left behind. The stored files are looked at with plain SQL, so that a fault shared
 * by export and import cannot hide itself.
 */
#include "tokens/TokenExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/tests/WholeFile.h"
#include "tokens/StandardTokens.h"
#include "tokens/tests/OneReadFails.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::ExecuteOnFile;
using testing::OneReadFails;
using testing::QueryFile;
using testing::TempDirectory;

// Collects an export in memory. Its Write reports success each time, so the tests here do not
// cover an output that fails.
class StringOutput : public TokenFileOutput {
 public:
  bool Write(std::string_view utf8) override {
    // Appends, because the export may arrive in several pieces.
    text += utf8;
    return true;
  }
  std::string text;
};

// Writes the library in the directory as text. With all false, protected tokens are left out. A
// failed export is recorded, and whatever was written until then is returned.
std::string Export(const TempDirectory& dir, bool all) {
  StringOutput out;
  std::string error;
  EXPECT_TRUE(WriteTokenFile(dir.Path(), all, out, error)) << error;
  return out.text;
}

TokenFile Read(std::string_view text) {
  std::string error;
  std::optional<TokenFile> file = ReadTokenFile(text, error);
  EXPECT_TRUE(file) << error;
  // After a failure the caller gets an empty file instead of touching an empty optional. A test
  // that goes on to index categories must therefore check their number first.
  return file.value_or(TokenFile{});
}

// Reads the text and imports it into the library in the directory, which may still be empty. It
// also demands that no message was raised, so it suits clean imports alone.
ImportCounts Import(const TempDirectory& dir, std::string_view text, bool replace) {
  RecordingMessageSink messages;
  ImportCounts counts;
  std::string error;
  EXPECT_TRUE(ImportTokenFile(dir.Path(), Read(text), replace, messages, counts, error)) << error;
  EXPECT_TRUE(messages.messages.empty());
  return counts;
}

// The last number is part of skipped, not added to it: one existing unprotected token and one
// protected token passed over are skipped 2, protectedSkipped 1. A failure is reported at a line
// in here, so look for the call in the test that was running.
void ExpectCounts(const ImportCounts& counts, int categories, int added, int replaced, int skipped,
                  int protectedSkipped) {
  EXPECT_EQ(counts.categoriesAdded, categories);
  EXPECT_EQ(counts.tokensAdded, added);
  EXPECT_EQ(counts.tokensReplaced, replaced);
  EXPECT_EQ(counts.tokensSkipped, skipped);
  EXPECT_EQ(counts.protectedSkipped, protectedSkipped);
}

// A library as the program leaves it: the standard tokens and the user's own.
class TokenExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.OpenTokenStore(source_.Path(), kBlack, kWhite, messages_));
    SeedStandardTokens(store_, messages_);
  }

  // SysID 0 lets the store choose the number, which is returned for use in addToken.
  std::int32_t addCategory(const std::string& name, Colour fore, Colour back, bool alone) {
    EXPECT_TRUE(store_.InsertCategory(
        CategoryRecord{0, 7, name, fore, back, static_cast<std::uint8_t>(alone ? 1 : 0)}));
    return store_.CurrentCategory().sysId;
  }
  void addToken(std::int32_t category, const std::string& name, const std::string& formula,
                std::uint8_t protectedFlag = 0) {
    TokenRecord token;
    token.category = category;
    token.name = name;
    token.description = name + " does it";
    token.token = formula;
    token.protectedFlag = protectedFlag;
    EXPECT_TRUE(store_.InsertToken(token)) << store_.LastError();
  }
  // Adds three categories and eight tokens that are awkward to carry over: a category without
  // tokens, quotes, a backslash, line ends, characters above ASCII, a negative arrow, and tokens
  // outside the listed categories. One token is protected, so an export without protected tokens
  // has seven of them. The counts in the round-trip test rest on these numbers.
  void addUserLibrary() {
    // The store holds Windows-1252, where E9 is an accented e; the export must turn it into the
    // UTF-8 bytes C3 A9.
    std::int32_t mine = addCategory("Mine \xE9t\xE9", 0x0000FF, 0x80FFFF, false);
    std::int32_t alone = addCategory("Alone", kColourNone, kWhite, true);
    addCategory("Empty", kBlack, kWhite, false);
    addToken(mine, "Circle", "Pi*[NRadius]^2");
    TokenRecord quoted;
    quoted.category = mine;
    quoted.name = "Quote \"it\"";
    quoted.token = "'a\\b'\r\n{say \xB0}\r\n&'c'";
    quoted.leftArrow = -3;
    quoted.lrScroll = 1;
    quoted.udScroll = 1;
    EXPECT_TRUE(store_.InsertToken(quoted));
    addToken(mine, "Guarded", "1", 1);
    addToken(alone, "Lonely", "2");
    // Three ways to be without a category follow: the number of the no-category entry, 0, and a
    // number that no category has.
    addToken(kNoCategoryId, "Loose", "1+[Nx]");
    addToken(0, "Unfiled", "3");
    addToken(4242, "Orphan", "4");
    // A standard category gets a token of the user's.
    addToken(store_.ListedCategories().back().sysId, "Extra", "5");
  }

  TempDirectory source_;
  TokenStore store_;
  RecordingMessageSink messages_;
};

// Opens a store read-only on an empty directory, on a seeded library and on a file that is no
// database. In none of these cases may it create, change or move a file, which the directory
// listings and the row count on disk confirm.
TEST(ReadOnlyTokenStore, CreatesRenamesAndWritesNothing) {
  TempDirectory dir;
  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages, StoreAccess::ReadOnly));
  EXPECT_EQ(store.TokenCount(), 0);
  // Supplied by the store itself, as there is no category file here to read it from.
  EXPECT_EQ(store.ListedCategories().size(), 1u);  // the no-category entry
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages));
  SeedStandardTokens(store, messages);
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages, StoreAccess::ReadOnly));
  EXPECT_EQ(store.TokenCount(), 55);
  TokenRecord token;
  token.name = "New";
  // The store was opened without trouble, so the refusal has to come from the insert.
  EXPECT_FALSE(store.InsertToken(token));
  store.Close();
  EXPECT_EQ(QueryFile(dir.File("Formulas.ktb"), "SELECT count(*) FROM CalcTokens"),
            (std::vector<std::vector<std::string>>{{"55"}}));

  { std::ofstream(dir.File("Formulas.ktb"), std::ios::trunc) << "not a library"; }
  // A damaged file is reported through LastError, naming the file, and not through the message
  // sink.
  EXPECT_FALSE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages, StoreAccess::ReadOnly));
  EXPECT_NE(store.LastError().find("Formulas.ktb"), std::string::npos) << store.LastError();
  EXPECT_TRUE(messages.messages.empty());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    files.push_back(entry.path().filename().string());
  // The order of a directory listing is not specified. Sorting compares bytes, so the capital F
  // comes before the small c.
  std::sort(files.begin(), files.end());
  // Exactly the two names that were there before: no backup, no renamed copy and no journal beside
  // them.
  EXPECT_EQ(files, (std::vector<std::string>{"Formulas.ktb", "category.ktb"}));
}

// Pins the file format byte by byte: the order of the keys, the indentation, the line ends and the
// final newline. Other installations read such files, so a change in this text is a change of the
// format.
TEST(TokenFileFormat, OneCategoryWithOneToken) {
  TempDirectory dir;
  {
    // Lives in its own block, so the store is gone before the export opens the files.
    TokenStore store;
    RecordingMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages));
    // The back colour has red in its low byte, so 0xC0FFFF must be written as #FFFFC0.
    ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "Geometry", 0, 0xC0FFFF, 0}));
    TokenRecord token{0,
                      store.CurrentCategory().sysId,
                      0,
                      0,
                      0,
                      1,
                      "Circle area",
                      "Area of a circle",
                      "Pi*[NRadius of the circle]^2 {r in cm}"};
    ASSERT_TRUE(store.InsertToken(token));
  }
  EXPECT_EQ(Export(dir, false),
            "{\n"
            "  \"format\": \"zorvik-tokens\",\n"
            "  \"version\": 1,\n"
            "  \"categories\": [\n"
            "    {\n"
            "      \"name\": \"Geometry\",\n"
            "      \"foreColor\": \"#000000\",\n"
            "      \"backColor\": \"#FFFFC0\",\n"
            "      \"hidden\": false,\n"
            "      \"tokens\": [\n"
            "        {\n"
            "          \"name\": \"Circle area\",\n"
            "          \"description\": \"Area of a circle\",\n"
            "          \"token\": \"Pi*[NRadius of the circle]^2 {r in cm}\",\n"
            "          \"protected\": 0,\n"
            "          \"leftArrow\": 0,\n"
            "          \"lrScroll\": false,\n"
            "          \"udScroll\": true\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

// Exports a library, imports the text into empty directories and exports again; equal bytes show
// that nothing was lost or changed on the way. It is done once without and once with the protected
// tokens.
TEST_F(TokenExchangeTest, RoundTripThroughAFreshInstallationGivesTheSameBytes) {
  addUserLibrary();
  store_.Close();
  const std::string mine = Export(source_, false);
  const std::string all = Export(source_, true);
  EXPECT_EQ(Export(source_, false), mine);  // stable
  EXPECT_NE(mine.find("\"name\": \"Mine \xC3\xA9t\xC3\xA9\""), std::string::npos);
  // The category's 0x0000FF is pure red, as red is the low byte. Having no colour has no such form
  // and is written as the number -1.
  EXPECT_NE(mine.find("\"foreColor\": \"#FF0000\""), std::string::npos);
  EXPECT_NE(mine.find("\"foreColor\": -1"), std::string::npos);
  // The backslash, carriage return and line feed appear as JSON escapes, and the byte B0 as the
  // UTF-8 pair C2 B0.
  EXPECT_NE(mine.find("\"token\": \"'a\\\\b'\\r\\n{say \xC2\xB0}\\r\\n&'c'\""), std::string::npos);
  EXPECT_EQ(mine.find("Guarded"), std::string::npos);
  EXPECT_NE(all.find("Guarded"), std::string::npos);

  // The fresh installation first gets the standard tokens, as the first
  // start would give them; the file's categories that match are reused.
  TempDirectory fresh;
  // The text has 15 tokens. The user's seven are added, and the eight standard ones are found
  // already there.
  ExpectCounts(Import(fresh, mine, false), 3, 7, 0, 8, 0);  // 8 standard tokens are unprotected
  EXPECT_EQ(Export(fresh, false), mine);
  // Importing the same text twice adds nothing, so now the seven added before count as skipped
  // too: 7 + 8 = 15.
  ExpectCounts(Import(fresh, mine, false), 0, 0, 0, 15, 0);  // all there already

  TempDirectory freshAll;
  // Of the 55 standard tokens 47 are protected and 8 are not. The user's protected token is among
  // the eight added: protection keeps an existing token from being replaced, not a new one from
  // being stored.
  ExpectCounts(Import(freshAll, all, false), 3, 8, 0, 55, 47);
  EXPECT_EQ(Export(freshAll, true), all);
  // The unfiled and orphaned tokens both come back without a category.
  EXPECT_EQ(
      QueryFile(freshAll.File("Formulas.ktb"),
                "SELECT Category, Name FROM CalcTokens WHERE Name IN ('Loose', 'Unfiled', "
                "'Orphan') ORDER BY Name"),
      (std::vector<std::vector<std::string>>{{"-7", "Loose"}, {"0", "Orphan"}, {"0", "Unfiled"}}));
}

// The characters Windows-1252 adds to Latin-1 (the euro sign, curly quotes,
// dashes) are kept by an import, written as such or as escapes, and come
// back unchanged through an export.
TEST_F(TokenExchangeTest, WindowsCharactersSurviveImportAndExport) {
  store_.Close();
  const std::string file = R"({"format": "zorvik-tokens", "version": 1, "categories": [
    {"name": "Prices \u20ac", "tokens": [
      {"name": "Euro “net”", "description": "5 € – VAT", "token": "'€'"}]}]})";
  TempDirectory fresh;
  ExpectCounts(Import(fresh, file, false), 1, 1, 0, 0, 0);
  EXPECT_EQ(QueryFile(fresh.File("Formulas.ktb"),
                      "SELECT Name, Description, Token FROM CalcTokens WHERE Protected = 0 AND "
                      "Name LIKE 'Euro%'"),
            (std::vector<std::vector<std::string>>{{"Euro “net”", "5 € – VAT", "'€'"}}));
  const std::string exported = Export(fresh, false);
  EXPECT_NE(exported.find("\"name\": \"Prices €\""), std::string::npos) << exported;
  EXPECT_NE(exported.find("\"description\": \"5 € – VAT\""), std::string::npos);
  TempDirectory again;
  Import(again, exported, false);
  // The second export starts from what the first import stored, so a character that was changed in
  // either direction would make the texts differ.
  EXPECT_EQ(Export(again, false), exported);
}

TEST_F(TokenExchangeTest, ExistingTokensAreSkippedOrReplacedButNeverWhenProtected) {
  std::int32_t mine = addCategory("Mine", kBlack, kWhite, false);
  addToken(mine, "Circle", "old");
  addToken(mine, "Guarded", "kept", 1);
  store_.Close();
  // MINE and circle differ from the stored names in letter case alone and must still match them.
  // Guarded matches a protected token, and Fresh and Sine are new.
  const std::string file = R"({"format": "zorvik-tokens", "version": 1, "categories": [
    {"name": "MINE", "foreColor": "#123456", "tokens": [
      {"name": "circle", "token": "new"},
      {"name": "Guarded", "token": "changed"},
      {"name": "Fresh", "token": "1"}]},
    {"name": "Trigonometry", "tokens": [{"name": "Sine", "token": "2*3"}]}]})";
  // Reads the rows from disk at each call. They are sorted by SysID, so the result also shows
  // whether a token kept its place.
  auto stored = [&] {
    return QueryFile(source_.File("Formulas.ktb"),
                     "SELECT Name, Token FROM CalcTokens WHERE Category = " + std::to_string(mine) +
                         " ORDER BY SysID");
  };

  // Fresh and Sine are added; circle and Guarded are skipped, and one of these two is protected.
  ExpectCounts(Import(source_, file, false), 0, 2, 0, 2, 1);
  EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{
                          {"Circle", "old"}, {"Guarded", "kept"}, {"Fresh", "1"}}));
  // Now circle, Fresh and Sine are replaced, the last two having been stored by the import before.
  // Guarded stays as it is even when replacing was asked for.
  ExpectCounts(Import(source_, file, true), 0, 0, 3, 1, 1);
  // The replaced token takes the file's spelling of the name but still comes first, before
  // Guarded, so it kept a lower SysID and was not added anew at the end.
  EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{
                          {"circle", "new"}, {"Guarded", "kept"}, {"Fresh", "1"}}));
  // A matched category keeps its own colours.
  EXPECT_EQ(QueryFile(source_.File("category.ktb"),
                      "SELECT ForeColor FROM CategoriesDisk WHERE SysID = " + std::to_string(mine)),
            (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(TokenExchangeTest, AFailedWriteLeavesBothFilesAsTheyWere) {
  store_.Close();
  // The trigger refuses one token by name. The import thus fails after it has begun, with a new
  // category and the token Fine coming before Boom in the file.
  ASSERT_EQ(
      ExecuteOnFile(source_.File("Formulas.ktb"),
                    "CREATE TRIGGER refuse BEFORE INSERT ON CalcTokens WHEN NEW.Name = 'Boom' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END"),
      SQLITE_OK);
  // Taken with the protected tokens included, so that a change to those would be noticed as well.
  const std::string before = Export(source_, true);
  TokenFile file = Read(R"({"format": "zorvik-tokens", "version": 1, "categories": [
      {"name": "New", "tokens": [{"name": "Fine"}, {"name": "Boom"}]}]})");
  RecordingMessageSink sink;
  ImportCounts counts;
  std::string error;
  EXPECT_FALSE(ImportTokenFile(source_.Path(), file, false, sink, counts, error));
  EXPECT_NE(error.find("refused by a trigger"), std::string::npos) << error;
  // Neither the category New nor the token Fine may remain, although nothing was wrong with them.
  EXPECT_EQ(Export(source_, true), before);
  // The counts must describe what was kept, not what was tried.
  EXPECT_EQ(counts.tokensAdded, 0);
}

// Whichever read of the category file goes wrong while the import reads it
// (its second opening; the first is the store's, which checks the file), the
// import stops with nothing written or, when the read was not one it needed,
// imports right: the file's category is the library's, never a second one of
// the same name.
TEST(TokenImport, AReadThatFailsHalfwayNeverLeadsToAWrongImport) {
  TempDirectory clean;
  {
    TokenStore store;
    RecordingMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(clean.Path(), kBlack, kWhite, messages));
    TokenRecord token;
    // One token is enough to keep the import from seeding the standard tokens, which happens just
    // when the token table is empty.
    token.name = "Old";
    ASSERT_TRUE(store.InsertToken(token));
  }
  // Several pages of categories, the file's one first.
  ASSERT_EQ(ExecuteOnFile(clean.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (10, 7, 'Mine', 0, 16777215, 0); "
                          "WITH RECURSIVE n(i) AS (SELECT 11 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 600) INSERT INTO CategoriesDisk SELECT i, 7, 'Filler category ' || "
                          "i, 0, 16777215, 0 FROM n"),
            SQLITE_OK);
  const TokenFile file = Read(R"({"format": "zorvik-tokens", "version": 1, "categories": [
      {"name": "Mine", "tokens": [{"name": "New"}]}]})");
  // Kept as bytes, so that a failed import can be shown to have left the files untouched and not
  // merely equal in content.
  const std::string tokensBefore = ReadWholeFile(clean.File("Formulas.ktb"));
  const std::string categoriesBefore = ReadWholeFile(clean.File("category.ktb"));
  // Moves the fault one read further each time. Numbers beyond the reads the import makes do no
  // harm: the fault does not strike, and the import has to succeed.
  for (int read = 1; read <= 20; ++read) {
    SCOPED_TRACE("read " + std::to_string(read));
    // A new copy for each round, as an import that succeeds changes the files.
    TempDirectory dir;
    for (const char* name : {"Formulas.ktb", "category.ktb"})
      std::filesystem::copy_file(clean.File(name), dir.File(name));
    RecordingMessageSink messages;
    ImportCounts counts;
    std::string error;
    bool imported;
    {
      // Ends with this block, so the queries below go through the real file system again and are
      // not counted as openings.
      OneReadFails fault("category.ktb", 2, read);
      imported = ImportTokenFile(dir.Path(), file, false, messages, counts, error);
      // A failure is accepted just when the fault struck; an import that fails by itself is an
      // error of the test or the program.
      EXPECT_TRUE(imported || fault.Failed()) << error;
    }
    // Must hold whether the import succeeded or not. If an unread category were taken for a
    // missing one, a second row named Mine would appear here.
    EXPECT_EQ(QueryFile(dir.File("category.ktb"),
                        "SELECT SysID FROM CategoriesDisk WHERE Decription = 'Mine'"),
              (std::vector<std::vector<std::string>>{{"10"}}));
    if (imported) {
      // The new token must point at the existing category 10, not at another number.
      EXPECT_EQ(
          QueryFile(dir.File("Formulas.ktb"), "SELECT Category FROM CalcTokens WHERE Name = 'New'"),
          (std::vector<std::vector<std::string>>{{"10"}}));
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(ReadWholeFile(dir.File("Formulas.ktb")), tokensBefore);
      EXPECT_EQ(ReadWholeFile(dir.File("category.ktb")), categoriesBefore);
    }
  }
}

TEST(TokenFileReading, FaultsNameTheirLineAndColumnAndTheToken) {
  auto file = [](const std::string& tokens, const std::string& category = R"("name": "Mine")") {
    return "{\"format\": \"zorvik-tokens\", \"version\": 1, \"categories\": [{" + category +
           ", \"tokens\": [\n" + tokens + "]}]}";
  };
  struct Case {
    std::string text;
    std::string error;
  };
  // A fault in a value is reported where the value starts, also when the bad character comes later
  // in it; a missing key is reported where its object starts. The checks cover the document, the
  // category and the token level, then characters that Windows-1252 lacks, and NUL.
  const Case cases[] = {
      {R"({"format": "other", "version": 1, "categories": []})",
       "1:12: the format must be \"zorvik-tokens\""},
      {R"({"format": "zorvik-tokens", "version": 2, "categories": []})",
       "1:40: a whole number from 1 to 1 was expected"},
      {R"({"format": "zorvik-tokens", "version": 1})", "1:1: the file has no \"categories\""},
      {R"([])", "1:1: the file was expected"},
      {file(R"({"name": "A", "descripton": "x"})"), "2:15: unknown key \"descripton\" in a token"},
      {file(R"({"token": "1"})"), "2:1: a token has no \"name\""},
      {file(R"({"name": "A", "protected": 300})"),
       "2:28: a whole number from 0 to 255 was expected"},
      {file(R"({"name": "A", "leftArrow": 1.5})"),
       "2:28: a whole number from -32768 to 32767 was expected"},
      {file(R"({"name": "A", "lrScroll": 1})"), "2:27: true or false was expected"},
      {file("", R"("name": "Mine", "backColor": "#GG0000")"),
       "1:88: a colour such as \"#FF8000\" was expected"},
      {file(R"({"name": "Euro", "description": "5 Ω"})"),
       "2:33: the token \"Euro\" has a character outside Windows-1252 in its description; "
       "nothing was imported"},
      {file(R"({"name": "Ωuro"})"),
       "2:10: a token of the category \"Mine\" has a character outside Windows-1252 in its name; "
       "nothing was imported"},
      {file("", R"("name": "Ça coûte Ω")"),
       "1:67: a category has a character outside Windows-1252 in its name; nothing was imported"},
      {file(R"({"name": "A",})"), "2:14: a key in double quotes was expected"},
      // NUL, which no text of the program can hold, written as an escape.
      {file(R"({"name": "A\u0000B"})"),
       "2:10: a token of the category \"Mine\" has a NUL character (\\u0000) in its name; "
       "nothing was imported"},
      {file(R"({"name": "Nul", "description": "\u0000"})"),
       "2:32: the token \"Nul\" has a NUL character (\\u0000) in its description; "
       "nothing was imported"},
      {file(R"({"name": "Nul", "token": "1+\u0000"})"),
       "2:26: the token \"Nul\" has a NUL character (\\u0000) in its formula; "
       "nothing was imported"},
      {file("", R"("name": "\u0000")"),
       "1:67: a category has a NUL character (\\u0000) in its name; nothing was imported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ReadTokenFile(c.text, error));
    // Compares the complete message, so the position and the wording are both fixed here.
    EXPECT_EQ(error, c.error);
  }
}

// The lists may come before the keys they depend on (the format, a
// category's name, a category's colours): the file reads the same.
TEST(TokenFileReading, KeysInAnyOrderReadTheSame) {
  const std::string tokens = R"("tokens": [{"token": "1", "name": "One"}, {"name": "Two"}])";
  const std::string colours = R"("foreColor": "#0000FF", "hidden": true)";
  const std::string name = R"("name": "Mine")";
  // Builds a document from one category's keys, with the list of categories either before or after
  // the format and version.
  auto document = [](const std::string& category, bool listFirst) {
    std::string list = R"("categories": [{)" + category + "}]";
    std::string head = R"("format": "zorvik-tokens", "version": 1)";
    return listFirst ? "{" + list + ", " + head + "}" : "{" + head + ", " + list + "}";
  };
  // The first order is the one the others are measured against. In the rest the tokens come before
  // the name, the colours or both.
  const std::string orders[] = {
      name + ", " + colours + ", " + tokens,
      tokens + ", " + name + ", " + colours,
      name + ", " + tokens + ", " + colours,
      colours + ", " + tokens + ", " + name,
  };
  const TokenFile expected = Read(document(orders[0], false));
  ASSERT_EQ(expected.categories.size(), 1u);
  // Blue is the high byte, so #0000FF becomes 0xFF0000.
  EXPECT_EQ(expected.categories[0].record.foreColor, 0xFF0000);
  EXPECT_EQ(expected.categories[0].tokens.size(), 2u);
  for (const std::string& order : orders) {
    for (bool listFirst : {false, true}) {
      SCOPED_TRACE(document(order, listFirst));
      TokenFile file = Read(document(order, listFirst));
      ASSERT_EQ(file.categories.size(), 1u);
      EXPECT_EQ(file.categories[0].kind, FileCategoryKind::Named);
      EXPECT_EQ(file.categories[0].record, expected.categories[0].record);
      EXPECT_EQ(file.categories[0].tokens, expected.categories[0].tokens);

      // Imported, a category made from the file gets every field of it.
      TempDirectory dir;
      // Reading alone would not show a colour or flag that the import dropped, so the new category
      // is also looked up on disk. The directory is new each time, which makes the category one
      // created from the file and not a matched one that keeps its own colours.
      Import(dir, document(order, listFirst), false);
      EXPECT_EQ(QueryFile(dir.File("category.ktb"),
                          "SELECT ForeColor, Hidden FROM CategoriesDisk WHERE Decription = 'Mine'"),
                (std::vector<std::vector<std::string>>{{std::to_string(0xFF0000), "1"}}));
    }
  }
}

// Covers texts that are too long, which are shortened without an error, keys left out, which get
// defaults, and two special names that do not stand for an ordinary category.
TEST(TokenFileReading, TextsAreCutToTheirCapacitiesAndSpecialNamesKnown) {
  TokenFile file = Read(R"({"format": "zorvik-tokens", "version": 1, "categories": [
      {"name": "A category name longer than 25", "foreColor": 255, "tokens": [
        {"name": "A token name that is longer than thirty", "protected": 2}]},
      {"name": "-- No Category --", "tokens": []},
      {"name": "  "}]})");
  ASSERT_EQ(file.categories.size(), 3u);
  const FileCategory& first = file.categories[0];
  EXPECT_EQ(first.kind, FileCategoryKind::Named);
  // The first 25 characters are kept.
  EXPECT_EQ(first.record.decription, "A category name longer th");
  // A colour may also be given as a plain number, which is taken as it stands: 255 is pure red.
  EXPECT_EQ(first.record.foreColor, 255);
  // The file names no back colour, so the category gets white.
  EXPECT_EQ(first.record.backColor, kWhite);
  ASSERT_EQ(first.tokens.size(), 1u);
  // Token names have room for 30 characters, five more than category names.
  EXPECT_EQ(first.tokens[0].name, "A token name that is longer th");
  EXPECT_EQ(first.tokens[0].protectedFlag, 2);
  EXPECT_EQ(file.categories[1].kind, FileCategoryKind::NoCategory);
  // A name of nothing but spaces counts as no category, which is a different kind from the
  // no-category entry above; it also shows that the list of tokens may be left out.
  EXPECT_EQ(file.categories[2].kind, FileCategoryKind::None);
}

}  // namespace
}  // namespace zorv::tokens
