/*
 * Supplies the fixed tables of names, argument lists and one-line descriptions that a completion
 * list can show for formulas. The two accessors hand out read-only views of two constant arrays,
 * one for built-in functions and one for named values, so no call builds or copies a row. Nothing
 * here computes or binds a name: the rows are text, and they have to be kept in step by hand with
 * the code that gives the names their meaning.
 */
#include "calculator/BuiltinSummaries.h"

namespace zorv::calculator {

namespace {

// Rows stay in plain character order, which the header promises: LOG10 comes before LOGE because a
// digit sorts before a letter, and INSTRING before INT because S precedes T. The array takes its
// length from the rows, so a new one needs no count changed.
constexpr NameSummary kBuiltins[] = {
    {"ABS", "(x)", "the absolute value"},
    {"ACOS", "(x)", "the arc cosine in radians; 0 outside -1 ... 1"},
    {"AGE", "(birth, base)", "an age in days, months or years; base defaults to today"},
    {"ALL", "(t, n)", "t repeated to fill n characters (default 255)"},
    {"ASIN", "(x)", "the arc sine in radians; 0 outside -1 ... 1"},
    {"ATAN", "(x)", "the arc tangent in radians"},
    {"BAND", "(a, b)", "bitwise and"},
    {"BOR", "(a, b)", "bitwise or"},
    {"BSHIFT", "(a, n)", "a shifted left by n bits, or right by -n bits"},
    {"BXOR", "(a, b)", "bitwise exclusive or"},
    {"CENTER", "(t, n)", "t centred in n characters"},
    {"CHOOSE", "(c, v1, v2, ...)", "value number c; Zorvik's \"if\""},
    {"CHR", "(n)", "the character with code n"},
    {"CLIP", "(t)", "t without trailing blanks"},
    {"CLOCK", "()", "the time now as a clock time"},
    {"COS", "(x)", "the cosine of x in radians"},
    {"DATE", "(month, day, year)", "the day number of a date"},
    {"DAY", "(n)", "the day of the month of day number n"},
    {"DEFORMAT", "(t, picture)", "the plain value of a text formatted with a picture"},
    {"FORMAT", "(v, picture)", "v shown through a display picture"},
    {"GETINI", "(section, entry, default, file)", "the value of an entry of an INI file"},
    {"INLIST", "(v, e1, e2, ...)", "the position of the first element equal to v, or 0"},
    {"INRANGE", "(x, low, high)", "1 when low <= x <= high, else 0"},
    {"INSTRING", "(s, t, step, start)", "where s occurs in t"},
    {"INT", "(x)", "the whole part, cut toward zero"},
    {"LEFT", "(t, n)", "t left-justified in n characters"},
    {"LEN", "(t)", "the number of characters"},
    {"LOG10", "(x)", "the decimal logarithm; 0 for x of 0 or less"},
    {"LOGE", "(x)", "the natural logarithm; 0 for x of 0 or less"},
    {"LONGPATH", "(p)", "the path p, or the current directory"},
    {"LOWER", "(t)", "t in lower case"},
    {"MATCH", "(v, p, mode)", "1 when v matches p: equality, wildcards, regex or Soundex"},
    {"MEMORY", "(x)", "not provided; write Memory for the memory register"},
    {"MONTH", "(n)", "the month of day number n"},
    {"NULL", "(x)", "1 when x is 0"},
    {"NUMERIC", "(t)", "1 when t is a number as a whole"},
    {"PATH", "(p)", "the path p, or the current directory"},
    {"QUOTE", "(t, mode)", "t with quote marks, unprintable characters and runs escaped"},
    {"RANDOM", "(low, high)", "a pseudo-random whole number from low to high"},
    {"RIGHT", "(t, n)", "t right-aligned in n characters"},
    {"ROUND", "(x, step)", "x rounded to the power of ten not above step"},
    {"SHORTPATH", "(p)", "the path p, or the current directory"},
    {"SIN", "(x)", "the sine of x in radians"},
    {"SQL", "(...)", "keeps the raw text between its parentheses"},
    {"SQRT", "(x)", "the square root; 0 for a negative x"},
    {"STRPOS", "(v, p, mode)", "the position of the first match of regular expression p"},
    {"SUB", "(t, start, length)", "part of t; a negative start counts from the end"},
    {"TAN", "(x)", "the tangent of x in radians"},
    {"TODAY", "()", "today as a day number"},
    {"UNQUOTE", "(t)", "the text QUOTE escaped, unescaped"},
    {"UPPER", "(t)", "t in upper case"},
    {"VAL", "(t)", "the code of the first character"},
    {"YEAR", "(n)", "the year of day number n"},
};

// Follows the order in which BindNamedValues binds the names. The three numbers repeat kPi,
// kRad2Deg and kDeg2Rad of CalculatorState as text, so a change there has to be made here too.
constexpr NameSummary kNamedValues[] = {
    {"Result", "", "the text in the Result box, as it was before the compute"},
    {"Memory", "", "the text in the Memory box"},
    {"Pi", "", "3.1415926535898"},
    {"Rad2Deg", "", "57.295779513082, degrees per radian"},
    {"Deg2Rad", "", "0.0174532925199, radians per degree"},
    {"DayName", "(n)", "the weekday of day number n: \"Sunday\" ... \"Saturday\""},
};

}  // namespace

// The array lives as long as the program, so a caller may keep the span and the string views in
// it.
std::span<const NameSummary> BuiltinSummaries() {
  return kBuiltins;
}

// Describing a name here does not make it usable in a formula; BindNamedValues does that.
std::span<const NameSummary> NamedValueSummaries() {
  return kNamedValues;
}

}  // namespace zorv::calculator
