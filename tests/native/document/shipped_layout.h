#pragma once
// The start of the shipped document, rebuilt byte by byte with the stand-in
// classes: header string, root, one slide (its layer's image path pads it so
// that the manager starts where it does in the shipped document, 0x0D5B),
// then the resource manager with nine image entries (the first an embedded
// PNG of 38,267 bytes at 0x0DC9), two model entries and one GUID file.

#include <string>

#include "byte_builder.h"

void LibraryFileBytes(Bytes& b, std::int32_t id, const std::u16string& library, const Bytes& data,
                      const std::u16string& file_name);
Bytes Png(std::size_t size);
Bytes BuildShippedLayout(std::u16string& image_path);
