/*
 * Takes one reading of the system time and splits it into local date and time fields, so seconds
 * and hundredths belong to the same instant.
 */
#include "engine/functions/Clock.h"

#include <sys/time.h>

#include <ctime>

namespace zorv::engine {

LocalDateTime SystemClock::Now() const {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  LocalDateTime result;
  // tm_year counts from 1900 and tm_mon from 0.
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  result.hundredths = static_cast<int>(now.tv_usec / 10000);
  return result;
}

const SystemClock& SystemClock::Instance() {
  static const SystemClock clock;
  return clock;
}

}  // namespace zorv::engine
