#pragma once
// The font configuration is read the first time anything measures text,
// which takes a few milliseconds of the start. The program reads it on a
// thread of its own from its first moment, while Qt connects to the display,
// and waits for it before its first window is built.

#include <thread>

namespace zorv::app {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until the configuration has been read (at once after the first
  // call).
  void Wait();

 private:
  std::thread reader_;
};

}  // namespace zorv::app
