#pragma once
// Rewrites a Windows executable image with one resource replaced or removed.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/pe_resources.h"

namespace scenetool {

struct PeWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A copy of `image` whose resource `type`/`name` holds `data` (added in the
// language of the image's other resources when it was not there; every
// language of it replaced when it was), every other resource unchanged.
//
// The resource tree is written anew as the image's last section: the old
// ".rsrc" section keeps its address range but no longer its bytes, and the
// sections, symbols and debug data stored after it move down. The sizes in
// the headers, the image size and the checksum follow; an Authenticode
// signature, which the change would break, is dropped. Throws PeWriteError
// for an image that is not a readable PE or that leaves no room for one more
// section header.
std::vector<std::uint8_t> ReplaceResource(std::span<const std::uint8_t> image, const platform::ResourceName& type,
                                          const platform::ResourceName& name, std::span<const std::uint8_t> data);

// A copy of `image` without the resource `type`/`name` (every language of
// it), written as ReplaceResource writes; throws PeWriteError as it does,
// and when the image holds no such resource.
std::vector<std::uint8_t> RemoveResource(std::span<const std::uint8_t> image, const platform::ResourceName& type,
                                         const platform::ResourceName& name);

}  // namespace scenetool
