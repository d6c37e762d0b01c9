/*
 * Checks that an empty token store is filled with the standard tokens and categories, that filling
 * it again adds nothing twice, and that a damaged store gets back just what it lost. The expected
 * rows are written out here and not taken from the rows the program seeds from, so a change to a
 * standard token has to be made in both places. The tests share a fixture with a store in a
 * temporary directory. Several of them close and reopen it, or read its files directly, so that
 * what they check comes from disk.
 */
#include "tokens/StandardTokens.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/tests/WholeFile.h"

#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::QueryFile;
using testing::TempDirectory;

// One row of kExpected. The token with SysID n must stand at index n - 1, since the restore test
// looks it up as kExpected[id - 1]. The rows must also keep the order TokensInCategoryOrder gives,
// since the first test compares the two lists by index.
struct ExpectedToken {
  std::int32_t sysId;
  const char* category;
  const char* name;
  const char* description;
  // Without the notice that stands before a protected token's formula; the comparison adds it.
  const char* formula;
  // 0 for an unprotected token. Other values count as protected: FORMAT() has 2 and is stored with
  // the same notice as the tokens with 1.
  int protectedFlag;
  int leftArrow;
};

// The standard tokens as an empty installation must hold them.
const ExpectedToken kExpected[] = {
    {1, "Base functions", "+", "Add - (1 + 1) = 2", "+", 1, 0},
    {2, "Base functions", "-", "Subtract - (2 - 1) = 1", "-", 1, 0},
    {3, "Base functions", "*", "Multiply - (2 * 2) = 4", "*", 1, 0},
    {4, "Base functions", "/", "Divide - (4 / 2) = 2", "/", 1, 0},
    {5, "Base functions", "^", "Exponent - 9^2 = 81 or 9^.5 = 3", "^", 1, 0},
    {6, "Base functions", "%", "Modulus - The remainder from division - (7 % 3) = 1", "%", 1, 0},
    {7, "Base functions", "Result", "The currently display Result value", "Result", 1, 0},
    {8, "Base functions", "Memory", "The currently display Memory value", "Memory", 1, 0},
    {9, "Base functions", "Int()", "truncate the fraction - INT(123.55) = 123",
     "INT([NDecimal expression])", 1, 1},
    {10, "Base functions", "ABS()", "returns absolute value", "ABS([NDecimal expression])", 1, 1},
    {11, "Base functions", "ROUND()", "Round an expression to nearest .01 - Round(.026,.01) = .03",
     "ROUND([NDecimal expression],.01)", 1, 5},
    {12, "Base functions", "ROUND()", "Round an expression to nearest Integer",
     "ROUND([NDecimal expression],1)", 1, 3},
    {13, "Base functions", "SQRT()", "Compute the square root - SQRT(4) = 2 also 4^.5 = 2",
     "SQRT([NDecimal expression])", 1, 1},
    {14, "Base functions", "LOG10()", "Compute the decimal logarithm LOG10(10) = 1",
     "LOG10([NDecimal expression])", 1, 1},
    {15, "Base functions", "LOGE()", "Compute the natural logarithm - LOGE(2.71828182846) = 1",
     "LOGE([NDecimal expression])", 1, 1},
    {16, "Base functions", "CHOOSE()",
     "Allows for a branch in the computation - See help for more details",
     "CHOOSE([SBoolean Expresion],[STrue result],[SFalse result])", 1, 3},
    {17, "Binary, octal, hexadecima", "B", "Sufix to designate number is Binary - 10B = 2 decimal",
     "B", 1, 0},
    {18, "Binary, octal, hexadecima", "H",
     "Sufix to designate number is hexadecimal - 10H = 16 decimal", "H", 1, 0},
    {19, "Binary, octal, hexadecima", "O", "Sufix to designate number is octal - 10O = 8 decimal",
     "O", 1, 0},
    {20, "Binary, octal, hexadecima", "BAND()", "Bitwise AND",
     "BAND([IInteger or binary value],[IBinary mask])", 1, 2},
    {21, "Binary, octal, hexadecima", "BOR()", "Bitwise OR",
     "BOR([IInteger or binary value],[IBinary mask])", 1, 2},
    {22, "Binary, octal, hexadecima", "BXOR()", "Bitwise exclusive OR",
     "BXOR([IInteger or binary value],[IBinary mask])", 1, 1},
    {23, "Trigonometry", "Pi", "The value of Pi = 3.1415926535898", "Pi", 1, 0},
    {24, "Trigonometry", "Rad2Deg", "Convert radians to degrees multiplier = 57.295779513082",
     "Rad2Deg", 1, 0},
    {25, "Trigonometry", "Deg2Rad", "Convert degrees to radians multiplier = 0.0174532925199",
     "Deg2Rad", 1, 0},
    {26, "Trigonometry", "SIN()", "Sine of an angle using radians", "SIN([AThe angle]*Deg2Rad)", 1,
     9},
    {27, "Trigonometry", "COS()", "Cosine of an angle using radians", "COS([AThe angle]*Deg2Rad)",
     1, 9},
    {28, "Trigonometry", "TAN()", "Tangent of an angle using radians", "TAN([AThe angle]*Deg2Rad)",
     1, 9},
    {29, "Trigonometry", "ASIN()", "Arcsine of SIN() returns the angle in radians",
     "ASIN([NThe SIN() of the angle])*Rad2Deg", 1, 9},
    {30, "Trigonometry", "ACOS()", "Arccosine of COS() returns the angle in radians",
     "ACOS([NThe COS() of the angle])*Rad2Deg", 1, 9},
    {31, "Trigonometry", "ATAN()", "Arctangent of TAN() returns the angle in radians",
     "ATAN([NThe TAN() of the angle])*Rad2Deg", 1, 9},
    {32, "Text and strings", "UPPER()", "Convert to upper case - UPPER('a') = A",
     "UPPER([SText value])", 1, 1},
    {33, "Text and strings", "LOWER()", "Convert to lower case - LOWER('A') = a",
     "LOWER([SText value])", 1, 1},
    {34, "Text and strings", "SUB()", "Create a smaller string from a larger - SUB('ABC',2,2) = BC",
     "SUB([SText to clip],[IStarting position],[ILength from start])", 1, 3},
    {35, "Text and strings", "LEFT()", "Shift leading spaces to the end - LEFT('  A') = A",
     "LEFT([SText value])", 1, 1},
    {36, "Text and strings", "RIGHT()", "Shift Trailing spaces to the beginning - LEFT('A ') = A",
     "RIGHT([SText value])", 1, 1},
    {37, "Text and strings", "CLIP()", "Remove Trailing spaces - CLIP('A ') = A",
     "CLIP([SText value])", 1, 1},
    {38, "Text and strings", "LEN()", "Returns the length of the string", "LEN([Stext value])", 1,
     1},
    {39, "Text and strings", "FORMAT()",
     "Creates a formatted string using a format specified - see help manual",
     "FORMAT([SAny data],@[SFormatting picture])", 2, 3},
    {40, "Text and strings", "INSTRING()",
     "Return the begin position of the search string within the string to search",
     "INSTRING([SSub string search with],[SString to search])", 1, 2},
    {41, "Dates and time", "TODAY()",
     "Returns the current system date as a number - 4 = January 1, 1801", "TODAY()", 1, 0},
    {42, "Dates and time", "CLOCK()", "Returns the number of seconds times 100 since midnight",
     "CLOCK()", 1, 0},
    {43, "Dates and time", "DATE()", "Returns the Month, day, year converted to a number",
     "DATE([IMonth],[IDay],[NYear])", 1, 3},
    {44, "Dates and time", "DAY()",
     "Returns the day of the month from a date expressed as a number", "DAY([IDate as a number])",
     1, 1},
    {45, "Dates and time", "MONTH()",
     "Returns the month of the year from a date expressed as a number",
     "MONTH([IDate as a number])", 1, 1},
    {46, "Dates and time", "YEAR()", "Returns the year from a date expressed as a number",
     "YEAR([IDate as a number])", 1, 1},
    {47, "Dates and time", "DAYNAME()", "Retuns the day of the week name",
     "DAYNAME([IDate as a number])", 1, 1},
    {48, "Geometry", "Area of a triangle - 3 sides", "Area of a triangle from 3 sides",
     "(.25*(([NSide a]+[NSide b]+[NSide c])*(-[NSide a]+[NSide b]+[NSide c])*([NSide a]-[NSide "
     "b]+[NSide c])*([NSide a]+[NSide b]-[NSide c]))^.5)",
     0, 0},
    {49, "Geometry", "Area of a circle", "From the length of the radius compute the area",
     "(Pi*[NRadius of the circle]^2)", 0, 0},
    {50, "Geometry", "Area of a rectangle", "From the length of the two sides compute the area",
     "([Nlength of side 1]*[Nlength of side 2])", 0, 0},
    {51, "Geometry", "Area of a square", "From the length of the side compute the area",
     "([Nlength of side]^2)", 0, 0},
    {52, "Geometry", "Area of a trapezoid",
     "From the length of the two bases and the height compute the trapezoid area",
     "((([NLength of base 1]+[Nlength of base 1])/2)*[NHeight1])", 0, 3},
    {53, "Geometry", "Area of polygon - side",
     "From the length of one side and the number of sides compute polygon area",
     "([Nlength of any side]^2*([INumber of sides]))/(4*TAN(Pi/[INumber of sides]))", 0, 0},
    {54, "Geometry", "Area of polygon - radius",
     "From the radius and the number of sides compute polygon area",
     "(([NRadius]^2*[INumber of sides]*SIN(2*Pi/[INumber of sides]))/2)", 0, 3},
    {55, "Geometry", "Polygon radius from side",
     "From the length of a polygon side computes the radius",
     "([Nlength of any side]/(2*SIN(Pi/[INumber of sides])))", 0, 3},
};

// A category as it must stand after seeding. The SysIDs are part of the expectation, because the
// stored tokens refer to their category by number.
struct ExpectedCategory {
  std::int32_t sysId;
  const char* name;
  // Red is the low byte, so 0x80FFFF is red FF, green FF, blue 80.
  Colour backColor;
};

// Numbered in the order in which the token rows first use them, from 2, the first SysID a new
// store gives to a category. The second name ends at 25 characters, the most a category name
// holds.
const ExpectedCategory kExpectedCategories[] = {
    {2, "Base functions", 0x80FFFF}, {3, "Binary, octal, hexadecima", 0x8CFFC0},
    {4, "Trigonometry", 0xFFDDFD},   {5, "Text and strings", 0xFFD6B7},
    {6, "Dates and time", 0xBEF39A}, {7, "Geometry", 0xFFDDFD},
};

// Stands before the formula of a token whose protected flag is not 0. Token 1 is therefore stored
// as this text followed by +, while token 49, with flag 0, is stored as its bare formula.
const std::string kProtected = "{This base function is protected and cannot be edited.}\r\n\r\n";

// Gives a test its own directory with an open store that is still empty; seeding is left to the
// test, as some need to change the store first.
class StandardTokensTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  // A failed ASSERT_TRUE leaves just this function. From SetUp that keeps the test body from
  // running, but a test that calls open or reopen itself goes on after the failure.
  void open() { ASSERT_TRUE(store_.OpenTokenStore(dir_.Path(), 0, 0xFFFFFF, messages_)); }
  // Drops what the store holds in memory, so that later checks see what reached the files.
  void reopen() {
    store_.Close();
    open();
  }

  TempDirectory dir_;
  RecordingMessageSink messages_;
  // Declared last and so destroyed first, while the directory and the sink it was opened with
  // still exist.
  TokenStore store_;
};

TEST_F(StandardTokensTest, EmptyInstallationGetsTheStandardTable) {
  SeedStandardTokens(store_, messages_);
  EXPECT_TRUE(messages_.messages.empty());
  reopen();

  std::vector<TokenRow> rows = store_.TokensInCategoryOrder();
  // Fatal, because the loop below uses the row's position as an index into kExpected.
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ExpectedToken& expected = kExpected[i];
    const TokenRow& row = rows[i];
    SCOPED_TRACE(expected.sysId);
    std::string text = (expected.protectedFlag != 0 ? kProtected : "") + expected.formula;
    // The category number is taken from the row itself, so this comparison cannot fail on it; the
    // name check below covers the category instead. The two zeros before the name are the scroll
    // flags.
    EXPECT_EQ(row.token, (TokenRecord{expected.sysId, row.token.category,
                                      static_cast<std::uint8_t>(expected.protectedFlag),
                                      static_cast<std::int16_t>(expected.leftArrow), 0, 0,
                                      expected.name, expected.description, text}));
    ASSERT_TRUE(row.category);
    EXPECT_EQ(row.category->decription, expected.category);
  }

  std::vector<CategoryRecord> listed = store_.ListedCategories();
  for (const ExpectedCategory& expected : kExpectedCategories) {
    SCOPED_TRACE(expected.name);
    // Compares the whole record, so a category that has the right name but another SysID, colour
    // or hidden flag fails too.
    EXPECT_EQ(store_.FindCategory(expected.sysId),
              (CategoryRecord{expected.sysId, 7, expected.name, 0, expected.backColor, 0}));
  }
  EXPECT_EQ(listed.size(), 7u);  // the six and the no-category entry
  // The file has one row fewer than the list, because the no-category entry is supplied by the
  // store and not kept on disk.
  EXPECT_EQ(QueryFile(dir_.File("category.ktb"), "SELECT SysID FROM CategoriesDisk").size(), 6u);

  ASSERT_TRUE(store_.PrimeToken());
  // Seeding must leave the numbering ready for the user's tokens: after SysIDs 1 to 55 the next
  // new token gets 56.
  EXPECT_EQ(store_.CurrentToken().sysId, 56);
}

// What decides whether the seed runs is the token table alone. Categories left from an earlier
// seed do not stop it, and they are matched by name instead of being added again. The deletions go
// straight to the store, which removes protected tokens as well.
TEST_F(StandardTokensTest, SeedRunsOnlyOnAnEmptyTokenTable) {
  SeedStandardTokens(store_, messages_);
  reopen();
  SeedStandardTokens(store_, messages_);
  // A second seed that did run would show here as more than 55 tokens or as a failed insert with a
  // message.
  EXPECT_EQ(store_.TokenCount(), 55);
  EXPECT_EQ(store_.ListedCategories().size(), 7u);

  // Emptied by the user, the table is seeded again into the same categories.
  for (const TokenRow& row : store_.TokensInCategoryOrder())
    ASSERT_TRUE(store_.DeleteToken(row.token));
  SeedStandardTokens(store_, messages_);
  EXPECT_EQ(store_.TokenCount(), 55);
  // Deleting tokens left the six categories in place. Had the new seed not found them by name,
  // there would be thirteen entries here.
  EXPECT_EQ(store_.ListedCategories().size(), 7u);
  EXPECT_TRUE(messages_.messages.empty());
}

// The user's category differs from the standard one in letter case and colours. Seeding must put
// the geometry tokens into it and leave its record alone, so that the list does not end up with
// two categories of the same name.
TEST_F(StandardTokensTest, ExistingCategoryIsReusedWhateverItsLetterCase) {
  // SysID 0 asks the store to give the number, which is then read back from the current category.
  CategoryRecord mine{0, 7, "gEOMETRY", 0x0000FF, 0x00FF00, 1};
  ASSERT_TRUE(store_.InsertCategory(mine));
  std::int32_t mineId = store_.CurrentCategory().sysId;
  ASSERT_EQ(mineId, 2);
  reopen();  // the category now comes from the disk table

  SeedStandardTokens(store_, messages_);
  // The user's category, the five other standard ones and the no-category entry.
  EXPECT_EQ(store_.ListedCategories().size(), 7u);
  EXPECT_EQ(store_.FindCategory(mineId)->backColor, 0x00FF00);
  for (const TokenRow& row : store_.TokensInCategoryOrder()) {
    // SysIDs 48 to 55 are the geometry tokens in kExpected; the ones before belong to the other
    // five categories.
    if (row.token.sysId >= 48)
      EXPECT_EQ(row.token.category, mineId) << row.token.name;
    else
      EXPECT_NE(row.token.category, mineId) << row.token.name;
  }
}

// Calls the step that adds a single row directly, to reach the three problems a normal seed does
// not meet: a text that is too long, a SysID already taken and a store that cannot write. The
// first is reported and the row still stored; the other two make the call return false.
TEST_F(StandardTokensTest, RowProblemsAreReportedAndTheSeedGoesOn) {
  StandardTokenRow tooLong{"Base functions",
                           0x80FFFF,
                           "A name that is longer than thirty characters",
                           "Short",
                           "  1+1  ",
                           0,
                           0};
  // Holds the last SysID used, so a call that starts from 0 stores its token as 1. Setting it back
  // to 0 further down makes the next row claim 1 again.
  std::int32_t counter = 0;
  ASSERT_TRUE(AddStandardToken(store_, messages_, tooLong, counter));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0],
            (Message{"Formula import error",
                     "Token Name A name that is longer than thirty characters is too long = 44",
                     MessageIcon::Information}));
  // The message gives the full length, 44, while the stored name is its first 30 characters.
  EXPECT_EQ(store_.FindToken(1)->name, "A name that is longer than thi");
  // The spaces around the formula are gone, and with flag 0 no notice was put before it.
  EXPECT_EQ(store_.FindToken(1)->token, "1+1");

  // A token whose SysID is taken is reported with the storage layer's text.
  counter = 0;
  // SysID 1 belongs to the token added above, so this insert must fail.
  EXPECT_FALSE(AddStandardToken(store_, messages_, StandardTokenRows()[0], counter));
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.messages[1].title, "Warning");
  EXPECT_EQ(messages_.messages[1].icon, MessageIcon::None);
  // The middle of the text is the storage layer's own wording, so just its beginning and the part
  // naming the token are checked.
  EXPECT_EQ(messages_.messages[1].text.rfind("Unexpected error "), 0u);
  EXPECT_NE(messages_.messages[1].text.find(
                "||Attempting to add a standard Zorvik token = Add - (1 + 1) = 2"),
            std::string::npos);

  store_.Close();
  counter = 0;
  // With the store closed the row already fails at its category. That is why the message names the
  // category and not the token, and why the counter below has not moved.
  EXPECT_FALSE(AddStandardToken(store_, messages_, StandardTokenRows()[0], counter));
  EXPECT_EQ(counter, 0);
  ASSERT_EQ(messages_.messages.size(), 3u);
  EXPECT_EQ(messages_.messages[2],
            (Message{"Program error", "Error adding Zorvik standard category = ||Base functions",
                     MessageIcon::Information}));
}

// After a salvage only what was lost comes back: a protected standard token
// (it cannot be deleted), an unprotected one only when the damaged file
// named it, and a standard category under the SysID its tokens point at;
// a renamed standard category is left as the user named it.
TEST_F(StandardTokensTest, RestoreAddsBackOnlyTheLostStandardRows) {
  // One kind of damage, given as SQL that removes or changes rows, and what the store must hold
  // after the restore.
  struct Case {
    const char* label;
    // Runs on the category file if it names CategoriesDisk, otherwise on the token file.
    const char* removeSql;  // on the token and category files, before the store opens
    // The SysIDs the damaged file is known to have lost. This is what tells a lost unprotected
    // token from one the user deleted.
    std::set<std::int32_t> lostIds;
    // Tokens and categories counted together: losing Trigonometry with its tokens 23 to 31 gives 1
    // + 9 = 10.
    std::size_t added;
    std::vector<std::int32_t> present;
    std::vector<std::int32_t> absent;
    // Stays 4 as long as tokens point at 4 or the row is still there. With the tokens gone too,
    // nothing ties the category to its old number, and it gets the next one after 7.
    std::int32_t trigonometryId = 4;  // where the category is afterwards
  };
  // Token 23 stands for the protected tokens and 49 for the unprotected ones. The two cases that
  // delete 49 run the same SQL and differ just in lostIds, which alone decides whether it comes
  // back.
  const Case cases[] = {
      {"nothing lost", "", {}, 0, {23, 49}, {}},
      {"protected token", "DELETE FROM CalcTokens WHERE SysID = 23", {}, 1, {23}, {}},
      {"unprotected token deleted by the user",
       "DELETE FROM CalcTokens WHERE SysID = 49",
       {},
       0,
       {},
       {49}},
      {"unprotected token lost", "DELETE FROM CalcTokens WHERE SysID = 49", {49}, 1, {49}, {}},
      {"category its tokens point at", "DELETE FROM CategoriesDisk WHERE SysID = 4", {}, 1, {}, {}},
      {"category and all its tokens",
       "DELETE FROM CategoriesDisk WHERE SysID = 4; DELETE FROM CalcTokens WHERE Category = 4",
       {},
       10,
       {23, 31},
       {},
       8},
      {"renamed category",
       "UPDATE CategoriesDisk SET Decription = 'Angles' WHERE SysID = 4",
       {},
       0,
       {},
       {}},
  };
  SeedStandardTokens(store_, messages_);
  // Closed before the files are read, so that the copies hold the complete seeded state and can be
  // put back for the next case.
  store_.Close();
  const std::string tokens = dir_.File("Formulas.ktb");
  const std::string categories = dir_.File("category.ktb");
  const std::string pristineTokens = ReadWholeFile(tokens);
  const std::string pristineCategories = ReadWholeFile(categories);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::WriteBytes(tokens, pristineTokens);
    testing::WriteBytes(categories, pristineCategories);
    testing::ExecuteOnFile(
        std::string(c.removeSql).find("CategoriesDisk") != std::string::npos ? categories : tokens,
        c.removeSql);
    if (std::string(c.removeSql).find("CalcTokens") != std::string::npos &&
        std::string(c.removeSql).find("CategoriesDisk") != std::string::npos) {
      // The script that names both tables went to the category file above, so its token half is
      // run here on the token file.
      testing::ExecuteOnFile(tokens, "DELETE FROM CalcTokens WHERE Category = 4");
    }
    open();
    // The first argument is a store already open on the damaged files; the result is the number of
    // rows put back.
    EXPECT_EQ(RestoreStandardTokens(store_, c.lostIds), c.added);
    for (std::int32_t id : c.present) {
      std::optional<TokenRecord> token = store_.FindToken(id);
      ASSERT_TRUE(token.has_value()) << id;
      EXPECT_EQ(token->name, kExpected[id - 1].name);
      // Looked up through the token's own category number, which proves that a restored token
      // points at a category that exists, also when that category came back as 8.
      std::optional<CategoryRecord> category = store_.FindCategory(token->category);
      ASSERT_TRUE(category.has_value()) << id;
      if (std::string(c.label) != "renamed category") {
        EXPECT_EQ(category->decription, kExpected[id - 1].category) << id;
      }
    }
    for (std::int32_t id : c.absent)
      EXPECT_FALSE(store_.FindToken(id).has_value()) << id;
    std::optional<CategoryRecord> trigonometry = store_.FindCategory(c.trigonometryId);
    ASSERT_TRUE(trigonometry.has_value());
    EXPECT_EQ(trigonometry->decription,
              std::string(c.label) == "renamed category" ? "Angles" : "Trigonometry");
    // Holds in the renamed case too, as the SQL there changes nothing but the name.
    EXPECT_EQ(trigonometry->backColor, 0xFFDDFD);
    // Just the token deleted by the user stays away: 54 in that case, 55 in the others.
    EXPECT_EQ(store_.TokenCount(), 55 - static_cast<int>(c.absent.size()));
    // The same in each case, so a lost category came back once and the renamed one did not get a
    // standard twin.
    EXPECT_EQ(store_.ListedCategories().size(), 7u);
    // The same lostIds are passed again: a SysID named as lost but present by now must not be
    // added twice.
    EXPECT_EQ(RestoreStandardTokens(store_, c.lostIds), 0u) << "nothing more the second time";
    // The next case overwrites both files, so no connection may still be open on them.
    store_.Close();
  }
  EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
}  // namespace zorv::tokens
