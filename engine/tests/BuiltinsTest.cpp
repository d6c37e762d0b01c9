// The built-in functions through Compute: the numeric ones the engine
// computes itself, selection, the environment, and the dispatch of the text,
// picture and date library (argument forms, defaults and omitted slots).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "EngineTestSupport.h"
#include "engine/BuiltinFunctions.h"
#include "platform/InstallDirectory.h"

namespace zorv::engine::testing {
namespace {

// Adds nothing of its own: engine_, expectResults and expectErrors come from EngineTest, and
// googletest builds a new fixture object for each test below.
class EngineBuiltinsTest : public EngineTest {};

// Every name is bound once, and every function row computes a call with its
// least and its most arguments without failing to bind or to parse.
TEST_F(EngineBuiltinsTest, EveryNameIsDistinctAndEveryRowComputes) {
  // The set holds views into the table's names, not copies, so those names must outlive it. It
  // compares exactly: two names that differ only in letter case would pass as distinct.
  std::set<std::string_view> names;
  for (const BuiltinInfo& info : BuiltinTable()) {
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(names.insert(info.name).second);
    EXPECT_LE(info.minArguments, info.maxArguments);
    // A compute pointer must be set exactly when the row is of kind Builtin. Sql therefore has to
    // have one too, but no call is made through it here.
    if (info.kind != Binding::Kind::Builtin || info.function == BuiltinFunction::Sql) {
      EXPECT_EQ(info.compute != nullptr, info.kind == Binding::Kind::Builtin);
      continue;
    }
    ASSERT_NE(info.compute, nullptr);
    // A row with 1 to 3 arguments is called as NAME(1) and NAME(1,1,1), one with a least count of
    // 0 as NAME(). The largest count also sets how long the built formula gets.
    for (int count : {info.minArguments, info.maxArguments}) {
      std::string call = std::string(info.name) + "(";
      for (int k = 0; k < count; ++k)
        call += k == 0 ? "1" : ",1";
      call += ")";
      SCOPED_TRACE(call);
      // The result is dropped, since the arguments are arbitrary; only the error state matters
      // here.
      engine_.Compute(call);
      // MEMORY always reports its missing figure (1015); nothing else fails.
      const int expected = info.function == BuiltinFunction::Memory ? 1015 : 0;
      EXPECT_EQ(engine_.ErrorCode(), expected) << engine_.ErrorMessage();
    }
  }
}

TEST_F(EngineBuiltinsTest, NumericFunctions) {
  // Arguments outside a function's domain give 0 instead of an infinity or NaN. ROUND takes halves
  // away from zero, leaves the value alone for the orders 5 and -1, and gives 0 for order 0.
  // NULL(0.5) is 1 because the fraction does not count. 5.0000000000000001 has no double of its
  // own and is read as 5, so it is still inside 1 to 5.
  expectResults({
      {"ABS(-3.5)", "3.5"},
      {"SQRT(4)", "2"},
      {"SQRT(-4)", "0"},
      {"SIN(0)", "0"},
      {"COS(0)", "1"},
      {"TAN(0)", "0"},
      {"ASIN(1) * 2", "3.14159265358979"},
      {"ASIN(2)", "0"},
      {"ACOS(-1.5)", "0"},
      {"ATAN(1) * 4", "3.14159265358979"},
      {"LOG10(10)", "1"},
      {"LOG10(0)", "0"},
      {"ROUND(LOGE(2.71828182846),.0001)", "1"},
      {"LOGE(1)", "0"},
      {"LOGE(-1)", "0"},
      {"SIN(1/0)", "0"},
      {"INT(123.55)", "123"},
      {"INT(-2.5)", "-2"},
      {"INT('12.9abc')", "12"},
      {"ROUND(.026,.01)", "0.03"},
      {"ROUND(2.5,1)", "3"},
      {"ROUND(-2.5,1)", "-3"},
      {"ROUND(17,5)", "17"},
      {"ROUND(1234,100)", "1200"},
      {"ROUND(0,1)", "0"},
      {"ROUND(5,0)", "0"},
      {"ROUND(1.26,-1)", "1.26"},
      {"ROUND(1.25,.1)", "1.3"},
      {"NULL(0)", "1"},
      {"NULL(0.5)", "1"},
      {"NULL('x')", "1"},
      {"NULL(3)", "0"},
      {"INRANGE(5,1,5)", "1"},
      {"INRANGE(5.0000000000000001,1,5)", "1"},
      {"INRANGE(0,1,5)", "0"},
  });
}

TEST_F(EngineBuiltinsTest, BitOperations) {
  // Operands are 32-bit integers and a negative count shifts right, filling with zeros: -8 is
  // FFFFFFF8 in hexadecimal, and one place right gives 7FFFFFFC, 2147483644. Counts of 32 either
  // way give 0, where a plain C++ shift would be undefined. 0FFFFFFFFH is 4294967295, too large
  // for the type; -2147483648, which RealToInteger gives for such values, has a clear lowest bit,
  // hence 0.
  expectResults({
      {"BAND(255,0FH)", "15"},
      {"BAND(0FH,5)", "5"},
      {"BOR(1,2)", "3"},
      {"BXOR(1010B,0110B)", "12"},
      {"BSHIFT(1,31)", "-2147483648"},
      {"BSHIFT(1,32)", "0"},
      {"BSHIFT(-8,-1)", "2147483644"},
      {"BSHIFT(3,-32)", "0"},
      {"BSHIFT(3,0)", "3"},
      {"BAND(0FFFFFFFFH, 1)", "0"},
  });
}

TEST_F(EngineBuiltinsTest, ChooseAndInList) {
  // With one argument CHOOSE gives its truth as 1 or 0. With more, the selector counts from 1, and
  // one outside the list (7, -1) takes the last value. An omitted slot does no harm unless it is
  // the one chosen. INLIST does not count an omitted slot, so 'c' in the third place is found at
  // 2, and it ignores the trailing blank of 'c '.
  expectResults({
      {"CHOOSE(5 > 3,'yes','no')", "yes"},
      {"CHOOSE(5 < 3,'yes','no')", "no"},
      {"CHOOSE(0,'a','b')", "b"},
      {"CHOOSE(1,'a',,'c')", "a"},
      {"CHOOSE(2,'a','b','c')", "b"},
      {"CHOOSE(7,'a','b','c')", "c"},
      {"CHOOSE(-1,'a','b','c')", "c"},
      {"CHOOSE(3)", "1"},
      {"CHOOSE(0)", "0"},
      {"CHOOSE(1, 2, 3) + 1", "3"},
      {"LEN(CHOOSE(1, 1/4, 3))", "4"},
      {"INLIST('b','a','b','c')", "2"},
      {"INLIST('B','a','b')", "0"},
      {"INLIST('c ','a',,'c')", "2"},
      {"INLIST(2, 1, 2.0)", "2"},
  });
}

TEST_F(EngineBuiltinsTest, OmittedSlotsSetError1015) {
  const char* omitted = "Not-omittable parameter of built-in function is omitted";
  for (const char* formula :
       {"CHOOSE(2,'a',,'c')", "SUB(,1,1)", "ABS(,)", "MEMORY(1)", "BAND(,1)", "RANDOM(,1)",
        "INRANGE(1,,3)", "DATE(1,,2008)", "INSTRING(,'abc')", "MATCH(,'a')", "CHOOSE(,1,2)",
        "INLIST(,'a','b')", "AGE(,1)", "GETINI(,'e')", "UPPER(,)"}) {
    SCOPED_TRACE(formula);
    engine_.Compute(formula);
    // These take one argument but are given two positions, and that is reported ahead of the
    // omission. Comparing as string_view compares the characters, not the pointers.
    if (std::string_view(formula) == "ABS(,)" || std::string_view(formula) == "UPPER(,)") {
      EXPECT_EQ(engine_.ErrorCode(), 1010);  // too many argument positions
      continue;
    }
    EXPECT_EQ(engine_.ErrorCode(), 1015);
    EXPECT_EQ(engine_.ErrorMessage(), omitted);
  }
  // The failed call gives the empty text, 0 or 0.0 for the form asked;
  // MEMORY always gives 0.
  struct Case {
    const char* formula;
    const char* result;
  } results[] = {
      {"MEMORY(1) + 1", "1"},          {"'[' & MEMORY(1) & ']'", "[0]"},
      {"'[' & SUB(,1,1) & ']'", "[]"}, {"'[' & BAND(,1) & ']'", "[]"},
      {"'[' & ROUND(,1) & ']'", "[]"}, {"DATE(1,,2008) + 1", "1"},
      {"LEN(INRANGE(1,,3))", "0"},     {"BOR(,1) = 0", "1"},
  };
  for (const Case& c : results) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(engine_.Compute(c.formula), c.result);
    // The code outlives the rest of the formula: the addition or concatenation around the failed
    // call succeeds and does not reset it.
    EXPECT_EQ(engine_.ErrorCode(), 1015);
  }
}

TEST_F(EngineBuiltinsTest, RandomStaysWithinItsRange) {
  EXPECT_EQ(engine_.Compute("RANDOM(4,4)"), "4");
  for (int i = 0; i < 200; ++i) {
    // The formula checks its own draw, because the number drawn differs from call to call.
    EXPECT_EQ(engine_.Compute("INRANGE(RANDOM(-3,3),-3,3)"), "1");
    // The closing OR 1 makes the result 1 wherever the draw falls, so this shows only that
    // reversed bounds compute.
    EXPECT_EQ(engine_.Compute("INRANGE(RANDOM(3,-3),-3,3) = 0 OR 1"), "1");
  }
  // The whole 32-bit range (S wraps to 0) must not fault.
  engine_.Compute("RANDOM(-2147483647-1, 2147483647)");
  // The number of possible values, 2147483647 + 2147483648 + 1, is 2^32, which is 0 in 32 bits and
  // cannot serve as a divisor. The drawn number itself is not checked.
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

TEST_F(EngineBuiltinsTest, PathsAreThemselvesOrTheCurrentDirectory) {
  const std::string here = platform::CurrentDirectory();
  expectResults({
      {"PATH('/tmp/a b')", "/tmp/a b"},
      {"LONGPATH('x')", "x"},
  });
  EXPECT_EQ(engine_.Compute("SHORTPATH()"), here);
  // A blank argument counts as none at all.
  EXPECT_EQ(engine_.Compute("PATH('  ')"), here);
  // They clear the error state before they run.
  EXPECT_EQ(engine_.Compute("SUB(,1,1) & PATH('p')"), "p");
  // SUB runs first and sets 1015; PATH then wipes it. In the other order the code would remain.
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

TEST_F(EngineBuiltinsTest, GetIniReadsTheNamedFile) {
  auto file = std::filesystem::temp_directory_path() / "zorv_engine_getini_test.ini";
  // The stream is a temporary, so it is flushed and closed at the semicolon, before GETINI opens
  // the file.
  std::ofstream(file) << "[Main]\nColour=Blue\n";
  const std::string path = file.string();
  // The c_str() pointers belong to temporary strings that live until this call ends; a list kept
  // beyond it would dangle. Section and key match without regard to case.
  expectResults({
      {("GETINI('main','colour','none','" + path + "')").c_str(), "Blue"},
      {("GETINI('Main','Size','none','" + path + "')").c_str(), "none"},
      {("GETINI('Main',,'none','" + path + "')").c_str(), "none"},
      {"GETINI('Main','Colour','none')", "none"},
      {"GETINI('Main','Colour')", ""},
  });
  std::filesystem::remove(file);
}

// CLOCK counts hundredths of a second from 1 at midnight: 13:05:09 is 47109 seconds, hence 4710900
// + 1. DATE carries surplus days, so 29 February 2007 becomes 1 March. LEN(1/3) is 17: "0." and
// fifteen digits.
TEST_F(EngineBuiltinsTest, TextPictureAndDateFunctionsEndToEnd) {
  // The clock stands at 15 March 2008, 13:05:09.
  expectResults({
      {"FORMAT(1234.5,@N$-13.2B)", "    $1,234.50"},
      {"'[' & FORMAT(5,@N9.2) & ']'", "[     5.00]"},
      {"FORMAT(0,@N$-13.2B)", "             "},
      {"FORMAT(DATE(1,5,2008),@D2)", " 1/05/2008"},
      {"FORMAT(5,@X9)", ""},
      {"FORMAT(2^-1074,@E12.1)", " 4.9407E-324"},
      {"DEFORMAT('$1,234.50')", "1234.50"},
      {"DEFORMAT(' 1/05/2008',@D2) = DATE(1,5,2008)", "1"},
      {"DAY(DATE(2,29,2008))", "29"},
      {"DATE(13,1,2008) = DATE(1,1,2009)", "1"},
      {"DATE(1,1,1801)", "4"},
      {"MONTH(DATE(2,29,2007))", "3"},
      {"YEAR(3)", "0"},
      {"TODAY() = DATE(3,15,2008)", "1"},
      {"CLOCK()", "4710901"},
      {"AGE(TODAY()-30)", "30 DAYS"},
      {"AGE(TODAY()+1)", "99 YRS"},
      {"SUB('ABC',2,2)", "BC"},
      {"SUB('ABC',4,1)", ""},
      {"SUB('ABC',,2)", "AB"},
      {"SUB(UPPER('hello world'),1,5)", "HELLO"},
      {"LOWER('ABC')", "abc"},
      {"LEN(LEFT(' A'))", "2"},
      {"CLIP(RIGHT('A '))", " A"},
      {"'[' & CENTER('ab',6) & ']'", "[  ab  ]"},
      {"ALL('ab',5)", "ababa"},
      {"LEN(ALL('x'))", "255"},
      {"CHR(65)", "A"},
      {"VAL('A')", "65"},
      {"VAL('')", "0"},
      {"NUMERIC('12.5')", "1"},
      {"NUMERIC('1,000')", "0"},
      {"INSTRING('B','ABC')", "2"},
      {"INSTRING('BC','ABCD')", "0"},
      {"INSTRING('BC','ABCD',1)", "2"},
      {"MATCH('hello','h*o')", "1"},
      {"STRPOS('abcabc','ca')", "3"},
      {"UNQUOTE(QUOTE('it''s',0))", "it's"},
      {"LEN(1/3)", "17"},
  });
  expectErrors({{"FORMAT(,@N9)", 1015, "Not-omittable parameter of built-in function is omitted"}});
}

}  // namespace
}  // namespace zorv::engine::testing
