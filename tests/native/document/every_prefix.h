#pragma once
// A document or record cut short anywhere must fail to read with the code of
// a missing document: never read, crash or fail in another way.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "document/archive.h"

// Calls read(prefix) for every proper prefix of bytes; each call must throw
// DocumentError with code 0x8200000B. Stops at the first prefix that does not.
template <class Read>
void ExpectEveryProperPrefixFails(std::span<const std::uint8_t> bytes, Read&& read) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    try {
      read(bytes.first(n));
      ADD_FAILURE() << "a prefix of " << n << " of " << bytes.size() << " bytes was read";
      return;
    } catch (const DocumentError& e) {
      if (e.code() != 0x8200000Bu) {
        ADD_FAILURE() << "a prefix of " << n << " bytes failed with code " << e.code();
        return;
      }
    }
  }
}
