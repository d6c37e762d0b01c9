#pragma once
// The arithmetic lines the terminal calculator is measured on, and the
// smallest evaluator of them that one would write by hand: the limit the
// calculator is compared with.

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::bench {

// `count` lines of integers and decimals with + - * / and parentheses, the
// same every run: "(417+23.5)*8-96/7".
inline std::vector<std::string> ArithmeticLines(int count) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  auto number = [&] {
    std::string text = std::to_string(1 + next(999));
    if (next(3) == 0)
      text += "." + std::to_string(next(100));
    return text;
  };
  static constexpr char kOperators[] = "+-*/";
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line;
    const std::uint32_t terms = 2 + next(5);
    for (std::uint32_t t = 0; t < terms; ++t) {
      if (t > 0)
        line += kOperators[next(4)];
      if (next(4) == 0) {
        line += "(" + number() + kOperators[next(4)] + number() + ")";
      } else {
        line += number();
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Recursive descent over + - * / ( ) and unsigned decimals, in double
// precision; no names, no errors beyond giving up with NaN.
class MinimalEvaluator {
 public:
  double Evaluate(std::string_view text) {
    text_ = text;
    at_ = 0;
    double value = sum();
    return at_ == text_.size() ? value : std::numeric_limits<double>::quiet_NaN();
  }

 private:
  double sum() {
    double value = product();
    while (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
      const char op = text_[at_++];
      const double right = product();
      value = op == '+' ? value + right : value - right;
    }
    return value;
  }
  double product() {
    double value = factor();
    while (at_ < text_.size() && (text_[at_] == '*' || text_[at_] == '/')) {
      const char op = text_[at_++];
      const double right = factor();
      value = op == '*' ? value * right : value / right;
    }
    return value;
  }
  double factor() {
    if (at_ < text_.size() && text_[at_] == '(') {
      ++at_;
      const double value = sum();
      if (at_ < text_.size() && text_[at_] == ')')
        ++at_;
      return value;
    }
    if (at_ < text_.size() && text_[at_] == '-') {
      ++at_;
      return -factor();
    }
    double value = 0;
    const char* begin = text_.data() + at_;
    const std::from_chars_result read = std::from_chars(begin, text_.data() + text_.size(), value);
    at_ += static_cast<std::size_t>(read.ptr - begin);
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace zorv::bench
