/*
 * Replaces the global operator new and delete with malloc and free, adding up the number and sizes
 * of requests in shared atomics while counting is true.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocated_bytes{0};
std::atomic<std::size_t> allocations{0};

void* operator new(std::size_t size) {
  if (counting) {
    allocated_bytes += size;
    ++allocations;
  }
  // malloc(0) may return null, which would look like a failure here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

