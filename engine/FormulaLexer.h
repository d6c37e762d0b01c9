#pragma once
// Splits a formula text into tokens, one at a time. Names are looked up in the
// binding store as they are read; an unbound name sets error 1011.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/BindingStore.h"
#include "engine/ErrorState.h"

namespace zorv::engine {

enum class TokenKind : unsigned char {
  Name,
  Operator,
  OpenParen,
  CloseParen,
  OpenBracket,
  CloseBracket,
  Comma,
  Colon,
  Literal,
  End,
  Fault,
};

struct Token {
  TokenKind kind = TokenKind::End;
  // Operators: one of "+-*/%^&=<>~", or 'A', 'O', 'X' for AND, OR, XOR
  // (NOT is '~').
  char op = 0;
  const Binding* binding = nullptr;  // Name
  ValueKind literalKind = ValueKind::Integer;
  std::int32_t integer = 0;
  double real = 0.0;
  std::string text;  // text and picture literals
};

class FormulaLexer {
 public:
  static constexpr std::size_t kNameLookupLength = 99;

  FormulaLexer(std::string_view text, const BindingStore& store, ErrorState& errors);

  // Reads the next token into CurrentToken().
  void Next();
  const Token& CurrentToken() const { return token_; }
  // Where the current token's scan began: the end of the previous token,
  // before the blanks that precede this one.
  std::size_t ScanStart() const { return scanStart_; }

  // With the cursor just after the '(' of SQL(: takes the raw text up to the
  // matching ')' (parentheses counted outside quoted strings, leading blanks
  // dropped) and reads the token after it. False when no ')' matches.
  bool ReadRawArgument(std::string& raw);

 private:
  // Tokens whose first character alone does not tell their kind.
  void readOther(char c);
  void readName();
  void readNumber();
  [[gnu::noinline]] void readLongNumber();
  void readString();
  void readPicture();
  void fault() { token_.kind = TokenKind::Fault; }

  std::string_view text_;
  std::size_t cursor_ = 0;
  std::size_t scanStart_ = 0;
  const BindingStore& store_;
  ErrorState& errors_;
  Token token_;
};

}  // namespace zorv::engine
