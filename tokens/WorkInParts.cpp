/*
 * Sizes and runs a split of row work; the caller works too, then waits for every started thread.
 */
#include "tokens/WorkInParts.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace zorv::tokens {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr std::size_t kRowsPerThread = 25000;

}  // namespace

unsigned ThreadsFor(std::size_t count) {
  // With enough processors 60,000 rows give 2; 10,000 divide to 0, raised to 1. An unknown
  // processor count, reported as 0, also becomes 1.
  return static_cast<unsigned>(std::clamp<std::size_t>(
      count / kRowsPerThread, 1,
      std::min(kMostThreads, std::max(1u, std::thread::hardware_concurrency()))));
}

void RunInParts(unsigned parts, const std::function<void(unsigned)>& work) {
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::exception&) {
      work(part);
    }
  }
  work(0);
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace zorv::tokens
