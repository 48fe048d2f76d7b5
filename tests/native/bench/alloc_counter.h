#pragma once
// Counts what the replaced global operator new hands out while counting is
// on (alloc_counter.cpp).

#include <atomic>
#include <cstddef>

extern std::atomic<bool> counting;
extern std::atomic<std::size_t> allocated_bytes;
extern std::atomic<std::size_t> allocations;
