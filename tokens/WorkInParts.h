#pragma once
// Work over the rows of a list split over a few threads.

#include <cstddef>
#include <functional>

namespace zorv::tokens {

// How many threads a piece of work over `count` rows takes: one per
// 25,000 rows, at most 8 and at most the processors there are.
unsigned ThreadsFor(std::size_t count);

// Runs work(0) .. work(parts - 1), one part per thread, the calling thread
// taking part 0; a part that gets no thread runs on the calling thread.
void RunInParts(unsigned parts, const std::function<void(unsigned)>& work);

}  // namespace zorv::tokens
