/*
 * Returns the prefix as a literal, valid for the whole run.
 */
#include "resources/ImagePrefix.h"

namespace zorv::resources {

const char* ImagePrefix() {
  return ":/images/";
}

}  // namespace zorv::resources
