#pragma once
// Opening a file to read it only once it is known to be a regular one.

#include <string>

namespace zorv::platform {

// Opens `path` (a link to a file is followed) for reading. Returns 0 with the
// descriptor in `fd`, or the errno that says why not, `fd` then -1: EISDIR
// for a directory, EINVAL for anything else that is no regular file (a pipe,
// a device, a socket). Such a path is never opened, since opening some
// devices does something of its own; the descriptor is checked again after
// the open, for something put in the file's place meanwhile.
int OpenRegularFile(const std::string& path, int& fd);

}  // namespace zorv::platform
