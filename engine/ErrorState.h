#pragma once
// The error code and message a compute or a binding operation leaves behind.

#include <string>
#include <string_view>

namespace zorv::engine {

class ErrorState {
 public:
  static constexpr std::size_t kMessageCapacity = 255;

  // The fixed message of an engine error code ("" for unknown codes).
  static std::string_view MessageFor(int code);

  void Clear();
  // Sets `code` with its message; a non-empty `suffix` follows after one
  // blank, the whole cut to 255 characters. Replaces any earlier error.
  void Set(int code, std::string_view suffix = {});
  // Error 1010 with "at pos N".
  void SetAtPosition(int code, std::size_t position);

  int Code() const { return code_; }
  const std::string& Message() const { return message_; }

 private:
  int code_ = 0;
  std::string message_;
};

}  // namespace zorv::engine
