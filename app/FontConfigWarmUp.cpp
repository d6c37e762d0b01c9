#include "app/FontConfigWarmUp.h"

#ifdef ZORV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace zorv::app {

FontConfigWarmUp::FontConfigWarmUp() {
#ifdef ZORV_HAVE_FONTCONFIG
  // The library keeps the first configuration that is read; Qt's own call
  // then finds it. Reading it twice at once would only cost the time again.
  reader_ = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() {
  Wait();
}

void FontConfigWarmUp::Wait() {
  if (reader_.joinable())
    reader_.join();
}

}  // namespace zorv::app
