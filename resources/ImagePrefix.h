#pragma once
// Where the built-in images live among the Qt resources: every image is
// ImagePrefix() + "<lower-case name>.svg".

namespace zorv::resources {

const char* ImagePrefix();

}  // namespace zorv::resources
