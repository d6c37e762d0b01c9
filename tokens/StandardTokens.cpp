/*
 * Holds the table of standard tokens and writes it to a TokenStore, either as a whole into an
 * empty library or piecemeal to fill gaps after damage. Seeding walks the rows inside one
 * transaction, and for each row finds or makes the category, then inserts the token under a
 * running number. Restoring works from the same rows but takes a row's position as its SysID: it
 * first notes which tokens are missing and where the kept ones point, then settles the categories,
 * and inserts the missing tokens last because they need the category SysIDs. Both ways build the
 * record through StandardToken, so a restored token has the same text as a seeded one. The store's
 * current category buffer is shared state: the category helpers leave their result there and the
 * callers read the SysID from it.
 */
#include "tokens/StandardTokens.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Latin1.h"

namespace zorv::tokens {

namespace {

// These names are lookup keys as well as labels: the store is searched by them, so a changed name
// would no longer find a category saved under the old one.
constexpr std::string_view kBaseFunctions = "Base functions";
constexpr std::string_view kBinaryMath = "Binary, octal, hexadecimal math";
constexpr std::string_view kTrigonometry = "Trigonometry";
constexpr std::string_view kTextAndStrings = "Text and strings";
constexpr std::string_view kDatesAndTime = "Dates and time";
constexpr std::string_view kGeometry = "Geometry";

// The position of a row is its identity: RestoreStandardTokens takes index + 1 as the SysID, so
// "+" is 1, "B" is 17 and the last row is 55. Inserting, removing or moving a row would make later
// rows answer for other tokens in existing libraries. Names cannot serve instead, as ROUND()
// stands here twice. Rows of one category are kept together, which lets EnsureCategory skip most
// lookups, and they repeat the same colour, since the first row to need the category supplies it.
constexpr StandardTokenRow kRows[] = {
    {kBaseFunctions, 0x80FFFF, "+", "Add - (1 + 1) = 2", "+", 1, 0},
    {kBaseFunctions, 0x80FFFF, "-", "Subtract - (2 - 1) = 1", "-", 1, 0},
    {kBaseFunctions, 0x80FFFF, "*", "Multiply - (2 * 2) = 4", "*", 1, 0},
    {kBaseFunctions, 0x80FFFF, "/", "Divide - (4 / 2) = 2", "/", 1, 0},
    {kBaseFunctions, 0x80FFFF, "^", "Exponent - 9^2 = 81 or 9^.5 = 3", "^", 1, 0},
    {kBaseFunctions, 0x80FFFF, "%", "Modulus - The remainder from division - (7 % 3) = 1", "%", 1,
     0},
    {kBaseFunctions, 0x80FFFF, "Result", "The currently display Result value", "Result", 1, 0},
    {kBaseFunctions, 0x80FFFF, "Memory", "The currently display Memory value", "Memory", 1, 0},
    {kBaseFunctions, 0x80FFFF, "Int()", "truncate the fraction - INT(123.55) = 123",
     "INT([NDecimal expression])", 1, 1},
    {kBaseFunctions, 0x80FFFF, "ABS()", "returns absolute value", "ABS([NDecimal expression])", 1,
     1},
    {kBaseFunctions, 0x80FFFF, "ROUND()",
     "Round an expression to nearest .01 - Round(.026,.01) = .03",
     "ROUND([NDecimal expression],.01)", 1, 5},
    {kBaseFunctions, 0x80FFFF, "ROUND()", "Round an expression to nearest Integer",
     "ROUND([NDecimal expression],1)", 1, 3},
    {kBaseFunctions, 0x80FFFF, "SQRT()", "Compute the square root - SQRT(4) = 2 also 4^.5 = 2",
     "SQRT([NDecimal expression])", 1, 1},
    {kBaseFunctions, 0x80FFFF, "LOG10()", "Compute the decimal logarithm LOG10(10) = 1",
     "LOG10([NDecimal expression])", 1, 1},
    {kBaseFunctions, 0x80FFFF, "LOGE()", "Compute the natural logarithm - LOGE(2.71828182846) = 1",
     "LOGE([NDecimal expression])", 1, 1},
    {kBaseFunctions, 0x80FFFF, "CHOOSE()",
     "Allows for a branch in the computation - See help for more details",
     "CHOOSE([SBoolean Expresion],[STrue result],[SFalse result])", 1, 3},
    {kBinaryMath, 0x8CFFC0, "B", "Sufix to designate number is Binary - 10B = 2 decimal", "B", 1,
     0},
    {kBinaryMath, 0x8CFFC0, "H", "Sufix to designate number is hexadecimal - 10H = 16 decimal", "H",
     1, 0},
    {kBinaryMath, 0x8CFFC0, "O", "Sufix to designate number is octal - 10O = 8 decimal", "O", 1, 0},
    {kBinaryMath, 0x8CFFC0, "BAND()", "Bitwise AND",
     "BAND([IInteger or binary value],[IBinary mask])", 1, 2},
    {kBinaryMath, 0x8CFFC0, "BOR()", "Bitwise OR", "BOR([IInteger or binary value],[IBinary mask])",
     1, 2},
    {kBinaryMath, 0x8CFFC0, "BXOR()", "Bitwise exclusive OR",
     "BXOR([IInteger or binary value],[IBinary mask])", 1, 1},
    {kTrigonometry, 0xFFDDFD, "Pi", "The value of Pi = 3.1415926535898", "Pi", 1, 0},
    {kTrigonometry, 0xFFDDFD, "Rad2Deg", "Convert radians to degrees multiplier = 57.295779513082",
     "Rad2Deg", 1, 0},
    {kTrigonometry, 0xFFDDFD, "Deg2Rad", "Convert degrees to radians multiplier = 0.0174532925199",
     "Deg2Rad", 1, 0},
    {kTrigonometry, 0xFFDDFD, "SIN()", "Sine of an angle using radians",
     "SIN([AThe angle]*Deg2Rad)", 1, 9},
    {kTrigonometry, 0xFFDDFD, "COS()", "Cosine of an angle using radians",
     "COS([AThe angle]*Deg2Rad)", 1, 9},
    {kTrigonometry, 0xFFDDFD, "TAN()", "Tangent of an angle using radians",
     "TAN([AThe angle]*Deg2Rad)", 1, 9},
    {kTrigonometry, 0xFFDDFD, "ASIN()", "Arcsine of SIN() returns the angle in radians",
     "ASIN([NThe SIN() of the angle])*Rad2Deg", 1, 9},
    {kTrigonometry, 0xFFDDFD, "ACOS()", "Arccosine of COS() returns the angle in radians",
     "ACOS([NThe COS() of the angle])*Rad2Deg", 1, 9},
    {kTrigonometry, 0xFFDDFD, "ATAN()", "Arctangent of TAN() returns the angle in radians",
     "ATAN([NThe TAN() of the angle])*Rad2Deg", 1, 9},
    {kTextAndStrings, 0xFFD6B7, "UPPER()", "Convert to upper case - UPPER('a') = A",
     "UPPER([SText value])", 1, 1},
    {kTextAndStrings, 0xFFD6B7, "LOWER()", "Convert to lower case - LOWER('A') = a",
     "LOWER([SText value])", 1, 1},
    {kTextAndStrings, 0xFFD6B7, "SUB()",
     "Create a smaller string from a larger - SUB('ABC',2,2) = BC",
     "SUB([SText to clip],[IStarting position],[ILength from start])", 1, 3},
    {kTextAndStrings, 0xFFD6B7, "LEFT()", "Shift leading spaces to the end - LEFT('  A') = A",
     "LEFT([SText value])", 1, 1},
    {kTextAndStrings, 0xFFD6B7, "RIGHT()",
     "Shift Trailing spaces to the beginning - LEFT('A ') = A", "RIGHT([SText value])", 1, 1},
    {kTextAndStrings, 0xFFD6B7, "CLIP()", "Remove Trailing spaces - CLIP('A ') = A",
     "CLIP([SText value])", 1, 1},
    {kTextAndStrings, 0xFFD6B7, "LEN()", "Returns the length of the string", "LEN([Stext value])",
     1, 1},
    {kTextAndStrings, 0xFFD6B7, "FORMAT()",
     "Creates a formatted string using a format specified - see help manual",
     "FORMAT([SAny data],@[SFormatting picture])", 2, 3},
    {kTextAndStrings, 0xFFD6B7, "INSTRING()",
     "Return the begin position of the search string within the string to search",
     "INSTRING([SSub string search with],[SString to search])", 1, 2},
    {kDatesAndTime, 0xBEF39A, "TODAY()",
     "Returns the current system date as a number - 4 = January 1, 1801", "TODAY()", 1, 0},
    {kDatesAndTime, 0xBEF39A, "CLOCK()", "Returns the number of seconds times 100 since midnight",
     "CLOCK()", 1, 0},
    {kDatesAndTime, 0xBEF39A, "DATE()", "Returns the Month, day, year converted to a number",
     "DATE([IMonth],[IDay],[NYear])", 1, 3},
    {kDatesAndTime, 0xBEF39A, "DAY()",
     "Returns the day of the month from a date expressed as a number", "DAY([IDate as a number])",
     1, 1},
    {kDatesAndTime, 0xBEF39A, "MONTH()",
     "Returns the month of the year from a date expressed as a number",
     "MONTH([IDate as a number])", 1, 1},
    {kDatesAndTime, 0xBEF39A, "YEAR()", "Returns the year from a date expressed as a number",
     "YEAR([IDate as a number])", 1, 1},
    {kDatesAndTime, 0xBEF39A, "DAYNAME()", "Retuns the day of the week name",
     "DAYNAME([IDate as a number])", 1, 1},
    {kGeometry, 0xFFDDFD, "Area of a triangle - 3 sides", "Area of a triangle from 3 sides",
     "(.25*(([NSide a]+[NSide b]+[NSide c])*(-[NSide a]+[NSide b]+[NSide c])*([NSide a]-[NSide "
     "b]+[NSide c])*([NSide a]+[NSide b]-[NSide c]))^.5)",
     0, 0},
    {kGeometry, 0xFFDDFD, "Area of a circle", "From the length of the radius compute the area",
     "(Pi*[NRadius of the circle]^2)", 0, 0},
    {kGeometry, 0xFFDDFD, "Area of a rectangle",
     "From the length of the two sides compute the area",
     "([Nlength of side 1]*[Nlength of side 2])", 0, 0},
    {kGeometry, 0xFFDDFD, "Area of a square", "From the length of the side compute the area",
     "([Nlength of side]^2)", 0, 0},
    {kGeometry, 0xFFDDFD, "Area of a trapezoid",
     "From the length of the two bases and the height compute the trapezoid area",
     "((([NLength of base 1]+[Nlength of base 1])/2)*[NHeight1])", 0, 3},
    {kGeometry, 0xFFDDFD, "Area of polygon - side",
     "From the length of one side and the number of sides compute polygon area",
     "([Nlength of any side]^2*([INumber of sides]))/(4*TAN(Pi/[INumber of sides]))", 0, 0},
    {kGeometry, 0xFFDDFD, "Area of polygon - radius",
     "From the radius and the number of sides compute polygon area",
     "(([NRadius]^2*[INumber of sides]*SIN(2*Pi/[INumber of sides]))/2)", 0, 3},
    {kGeometry, 0xFFDDFD, "Polygon radius from side",
     "From the length of a polygon side computes the radius",
     "([Nlength of any side]/(2*SIN(Pi/[INumber of sides])))", 0, 3},
};

// CR LF CR LF between the protection line and the formula.
constexpr std::string_view kProtectionBreak = "\r\n\r\n";

// Only tells the user; it neither shortens the text nor stops the caller. A text of exactly
// `capacity` characters passes without a message, and the message shows the full text with its
// real length.
void ReportTooLong(MessageSink& messages, std::string_view what, std::string_view text,
                   std::size_t capacity) {
  if (text.size() <= capacity)
    return;
  messages.Show(
      {"Formula import error",
       std::string(what) + std::string(text) + " is too long = " + std::to_string(text.size()),
       MessageIcon::Information});
}

// Leaves the category of type 7 with this name in the store's current
// category buffer, reusing one whose name matches without regard to case and
// making it otherwise.
bool EnsureCategory(TokenStore& store, const std::string& name, Colour backColor) {
  // The buffer still holds the category of the previous row, so within a group only the first row
  // has to search: for the 16 base functions the other 15 end here. This comparison is exact, so a
  // category saved with other letter case goes through the lookup below each time.
  if (store.CurrentCategory().decription == name)
    return true;
  // The first round searches and, on a miss, inserts; the second searches again, so that success
  // always means the stored record was read into the buffer. A miss in the second round ends in
  // false, which bounds the loop to one insert.
  for (int round = 1;; ++round) {
    if (store.FetchCategoryByKey(kListedCategoryType, name))
      return true;
    if (round == 2 || !store.PrimeCategory())
      return false;
    // The reference is to the store's own buffer, so filling these fields sets up what
    // InsertCategory() writes.
    CategoryRecord& category = store.CurrentCategory();
    category.categoryType = kListedCategoryType;
    category.decription = name;
    category.foreColor = kBlack;
    category.backColor = backColor;
    category.hidden = 0;
    if (!store.InsertCategory()) {
      // A primed record that was not inserted has to be given back before leaving.
      store.ReleasePrimedCategory();
      return false;
    }
  }
}

// The seed's transaction could not be started or kept: none of the rows is
// saved, and the next start tries again.
void ReportSeedNotSaved(MessageSink& messages, const std::string& error) {
  messages.Show({"Warning",
                 "Unexpected error " + error + "||The standard Zorvik tokens could not be saved.",
                 MessageIcon::None});
}

// Builds the record without touching the store; the caller chooses both SysIDs. The first row
// gives the protection line, two line breaks and "+", while "Area of a circle" has flag 0 and
// gives its bare formula.
TokenRecord StandardToken(const StandardTokenRow& row, std::int32_t sysId, std::int32_t category) {
  TokenRecord token;
  token.sysId = sysId;
  token.category = category;
  token.protectedFlag = row.protectedFlag;
  token.leftArrow = row.leftArrow;
  token.name = TrimSpaces(row.name);
  token.description = TrimSpaces(row.description);
  // Tests for nonzero and not for 1, because FORMAT() carries flag 2 and gets the protection line
  // too.
  if (row.protectedFlag != 0) {
    token.token = kProtectionLine;
    token.token += kProtectionBreak;
  }
  token.token += TrimSpaces(row.formula);
  return token;
}

// The SysID under which the store holds the standard category `name`: the
// one its kept standard tokens point at (the user may have renamed it), else
// the one of that name; made anew, under the SysID the tokens point at where
// that is free, when `needed`. 0 when there is none.
std::int32_t RestoreCategory(TokenStore& store, const std::string& name, Colour backColor,
                             std::optional<std::int32_t> pointedAt, bool needed) {
  // The SysID is tried before the name, so a category the user renamed is used again and not
  // doubled by a new one under the standard name.
  if (pointedAt && store.FindCategory(*pointedAt))
    return *pointedAt;
  if (store.FetchCategoryByKey(kListedCategoryType, name))
    return store.CurrentCategory().sysId;
  // A category that kept tokens point at is made again even when no token is missing, as those
  // tokens would otherwise refer to nothing. With neither reason it stays absent, since the user
  // may have deleted it.
  if (!needed && !pointedAt)
    return 0;
  CategoryRecord category{pointedAt.value_or(0), kListedCategoryType, name, kBlack, backColor, 0};
  if (!store.InsertCategory(category))
    return 0;
  // Read back from the store and not taken from `pointedAt`, because the category may have been
  // saved under another SysID, and with no pointer the record went in with 0.
  return store.CurrentCategory().sysId;
}

}  // namespace

std::size_t RestoreStandardTokens(TokenStore& store, const std::set<std::int32_t>& lostTokenIds) {
  // A negative count is treated like an empty table, so nothing is added in that case either.
  if (store.TokenCount() <= 0)
    return 0;
  // First pass: sort the rows into those still present, which show where their category was, and
  // those to be added again. Nothing is written yet.
  std::map<std::string, std::int32_t> pointedAt;  // by category name
  std::vector<const StandardTokenRow*> missing;
  std::int32_t sysId = 0;
  for (const StandardTokenRow& row : kRows) {
    ++sysId;
    const std::string categoryName = CutTo(row.category, kCategoryNameCapacity);
    std::optional<TokenRecord> kept = store.FindToken(sysId);
    if (kept) {
      // The name must match as well, because the number alone does not prove the token is still
      // the standard one; a renamed token is left alone and its category is not trusted as a hint.
      // emplace keeps the first hint, so when tokens of one category point to different places,
      // the lowest SysID decides.
      if (kept->name == TrimSpaces(row.name))
        pointedAt.emplace(categoryName, kept->category);
    } else if (row.protectedFlag != 0 || lostTokenIds.contains(sysId)) {
      // The pointer leads into the static table, so it stays valid, and the row's number can be
      // worked out from it later.
      missing.push_back(&row);
    }
  }
  std::size_t added = 0;
  // Second pass: the rows are used only as a list of categories, each settled once. An id of 0 is
  // recorded too, so a category that failed or was not wanted is not tried again for its next row.
  std::map<std::string, std::int32_t> restored;
  for (const StandardTokenRow& row : kRows) {
    const std::string categoryName = CutTo(row.category, kCategoryNameCapacity);
    if (restored.contains(categoryName))
      continue;
    const bool needed = std::any_of(missing.begin(), missing.end(), [&](const StandardTokenRow* m) {
      return m->category == row.category;
    });
    auto pointed = pointedAt.find(categoryName);
    // Must be found out before RestoreCategory runs, since afterwards a new category looks like
    // one that was there all along and would be missing from the count. The two tests follow the
    // same order as that function: by SysID, then by name.
    const bool existed = (pointed != pointedAt.end() && store.FindCategory(pointed->second)) ||
                         store.FetchCategoryByKey(kListedCategoryType, categoryName);
    const std::int32_t id = RestoreCategory(
        store, categoryName, row.categoryBackColor,
        pointed == pointedAt.end() ? std::nullopt : std::optional(pointed->second), needed);
    if (id != 0 && !existed)
      ++added;
    restored.emplace(categoryName, id);
  }
  // Third pass: the second one visited every row, so each category name is in the map by now and
  // the lookup adds no entry.
  for (const StandardTokenRow* row : missing) {
    const std::int32_t category = restored[CutTo(row->category, kCategoryNameCapacity)];
    // The distance from the start of the table plus one: "Pi" has index 22, so it returns as SysID
    // 23, the number the seed counts for it.
    const auto number = static_cast<std::int32_t>(row - kRows + 1);
    // Without a category the token is skipped, so that it does not point at nothing. A failed
    // insert is passed over without a message; the caller sees it only as a smaller count.
    if (category != 0 && store.InsertToken(StandardToken(*row, number, category)))
      ++added;
  }
  return added;
}

// The span refers to the static table, so it may be kept for as long as the program runs.
std::span<const StandardTokenRow> StandardTokenRows() {
  return kRows;
}

// Returns false at the first step that fails, after showing a message for it. An over-long name or
// description is reported but does not stop the row, and goes on to the store at full length.
bool AddStandardToken(TokenStore& store, MessageSink& messages, const StandardTokenRow& row,
                      std::int32_t& tokenCounter) {
  ReportTooLong(messages, "Token Name ", row.name, kTokenNameCapacity);
  ReportTooLong(messages, "Token Description ", row.description, kTokenDescriptionCapacity);

  // Cut before the lookup, so that the name searched for is the one that would be saved; otherwise
  // a shortened category could not be found again.
  std::string categoryName = CutTo(row.category, kCategoryNameCapacity);
  if (!EnsureCategory(store, categoryName, row.categoryBackColor)) {
    messages.Show({"Program error", "Error adding Zorvik standard category = ||" + categoryName,
                   MessageIcon::Information});
    return false;
  }

  // EnsureCategory has just left the right category in the buffer, so its SysID must be read
  // before another call changes the buffer. The counter moves up before the insert, so a token the
  // store refuses still uses its number and the next row does not take it.
  TokenRecord token = StandardToken(row, ++tokenCounter, store.CurrentCategory().sysId);
  if (!store.InsertToken(token)) {
    messages.Show(
        {"Warning",
         "Unexpected error " + store.LastError() +
             "||Attempting to add a standard Zorvik token = " + std::string(row.description),
         MessageIcon::None});
    return false;
  }
  return true;
}

// One transaction for the whole seed, so a kill at any moment leaves all 55
// tokens or none (a part would stay for ever, as the seed runs only on an
// empty table); it also spares a sync of the files per row.
void SeedStandardTokens(TokenStore& store, MessageSink& messages) {
  // A table that cannot be read is treated like a filled one: nothing is
  // added then. One row is read, however large the library.
  if (!store.TokenTableEmpty())
    return;
  // If the transaction does not start, no row is tried, as rows written outside it could be left
  // behind in part.
  if (!store.BeginSeed()) {
    ReportSeedNotSaved(messages, store.LastError());
    return;
  }
  // Starts at 0 because AddStandardToken raises it before use, which gives the first row SysID 1.
  std::int32_t tokenCounter = 0;
  for (const StandardTokenRow& row : kRows) {
    // Failing to begin a row ends the whole seed, unlike a row that merely cannot be added: the
    // rows before it are given up too, and the table stays empty for the next attempt.
    if (!store.BeginSeedRow()) {
      store.AbandonSeed();
      ReportSeedNotSaved(messages, store.LastError());
      return;
    }
    // The store is told whether the row succeeded, which closes what BeginSeedRow opened. A false
    // result has already been shown to the user, and the loop goes on with the next row.
    store.EndSeedRow(AddStandardToken(store, messages, row, tokenCounter));
  }
  if (!store.CommitSeed())
    ReportSeedNotSaved(messages, store.LastError());
}

}  // namespace zorv::tokens
