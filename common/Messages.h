#pragma once
// The core libraries report user-facing problems through this interface. The
// windows show each message as a message box; tests and zorv-eval record or
// print them.

#include <string>
#include <vector>

namespace zorv {

enum class MessageIcon { None, Information, Warning, Error, Question };

struct Message {
  std::string title;  // Latin-1
  std::string text;   // Latin-1; "|" is a line break, "||" leaves an empty line
  MessageIcon icon = MessageIcon::Information;

  bool operator==(const Message&) const = default;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const Message& message) = 0;
};

// Keeps every message in order; for tests.
class RecordingMessageSink : public MessageSink {
 public:
  void Show(const Message& message) override { messages.push_back(message); }
  std::vector<Message> messages;
};

// Swallows every message.
class SilentMessageSink : public MessageSink {
 public:
  void Show(const Message&) override {}
};

}  // namespace zorv
