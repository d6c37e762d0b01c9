#pragma once
// The source of "now" for TODAY(), CLOCK() and the two-digit-year window, so
// tests can fix the date and time.

namespace zorv::engine {

struct LocalDateTime {
  int year = 1801;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
};

// The local time of the machine.
class SystemClock : public Clock {
 public:
  LocalDateTime Now() const override;
  static const SystemClock& Instance();
};

// A clock that always answers the same moment.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime now) : now_(now) {}
  LocalDateTime Now() const override { return now_; }
  void Set(LocalDateTime now) { now_ = now; }

 private:
  LocalDateTime now_;
};

}  // namespace zorv::engine
