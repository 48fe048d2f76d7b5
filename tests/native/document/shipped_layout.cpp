/*
 * Builds a scene document in memory, field by field, and throws as soon as a part does not start
 * at its expected offset. BuildShippedLayout writes the fields before and after the layer's image
 * path into separate buffers, works out from their sizes how long the path must be, and joins the
 * three. The resource entries follow, with LibraryFileBytes writing each embedded file. The
 * generated path goes back through image_path, since its length is known only here.
 */
#include "shipped_layout.h"

#include <stdexcept>

namespace {
// The message gives the actual offset in decimal, while the callers write theirs in hexadecimal:
// 0x1A appears as 26.
void CheckOffset(std::size_t actual, std::size_t expected) {
  if (actual != expected) throw std::logic_error("shipped layout: offset " + std::to_string(actual));
}
}  // namespace

void LibraryFileBytes(Bytes& b, std::int32_t id, const std::u16string& library, const Bytes& data,
                      const std::u16string& file_name) {
  b.i32(id).str(library).i32(static_cast<std::int32_t>(data.size()));
  b.u8({});
  for (std::uint8_t byte : data.data()) b.u8({byte});
  b.str(file_name);
}

// Only the 8-byte signature is real; the rest is filler. The size must be at least 8, or the
// unsigned subtraction wraps round.
Bytes Png(std::size_t size) {
  Bytes b;
  b.u8({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
  b.fill(size - 8, 0x5A);
  return b;
}


Bytes BuildShippedLayout(std::u16string& image_path) {
  Bytes doc;

    
    Bytes before_path;
    before_path.str(u"QTZ v 4.0.0");
    // A short text takes 4 bytes and 2 for each character: 4 + 2 * 11 = 26, or 0x1A.
    CheckOffset(before_path.size(), 0x1Au);
    before_path.str(u"DS_SlideShow_Light");
    CheckOffset(before_path.size(), 0x42u);
    before_path.i32(1);  // root version
    before_path.i32(1);  // one slide
    CheckOffset(before_path.size(), 0x4Au);
    before_path.str(u"DS_SlideContainer");
    CheckOffset(before_path.size(), 0x70u);
    before_path.i32(1).u32(0x41200000);  // version, duration 10.0
    before_path.str(u"DS_FlameLight").i32(1).u8({1}).str(u"DS_2D_Light").i32(2);
    Bytes after_path;
    after_path.i64(1331467642).i32(0);  // image stamp, no constructors
    const std::size_t path_bytes = 0x0D5B - before_path.size() - after_path.size();
    CheckOffset(path_bytes % 2, 0u);
    // With 185 bytes before the path and 12 after it, 3419 - 197 = 3222 bytes remain. Less the 6
    // of the length prefix, that is 1608 characters, of which 16 are the folder and the extension.
    const std::size_t path_units = (path_bytes - 6) / 2;  // 16-bit length form
    if (path_units < 255) throw std::logic_error("layout");
    image_path = u"C:\\Pictures\\" + std::u16string(path_units - 16, u'x') + u".jpg";
    

    doc = before_path;
    doc.u8({0xFF, 0xFE, 0xFF, 0xFF}).u16(static_cast<std::uint16_t>(path_units));
    for (char16_t c : image_path) doc.u16(c);
    for (std::uint8_t byte : after_path.data()) doc.u8({byte});

    CheckOffset(doc.size(), 0x0D5Bu);
    doc.str(u"DS_DocResManager");
    CheckOffset(doc.size(), 0x0D7Fu);
    doc.i32(3);
    CheckOffset(doc.size(), 0x0D83u);
    doc.i32(9);  // RawImages
    doc.str(u"C:\\Pictures\\forest_01.png").i64(1331467642).i32(1);
    CheckOffset(doc.size(), 0x0DC9u);
    LibraryFileBytes(doc, 0, u"", Png(38267), u"C:\\Pictures\\forest_01.png");
    doc.str(u"C:\\Pictures\\forest_02.jpg").i64(1331467700).i32(1);
    LibraryFileBytes(doc, 0, u"", Bytes().u8({0xFF, 0xD8, 0xFF, 0xE0}).fill(200, 1), u"C:\\Pictures\\forest_02.jpg");
    // These seven and the two pictures above make up the nine entries announced; the count must
    // change with the list.
    for (int id : {6, 26, 27, 42, 44, 89, 103}) {
      doc.str(u"shared_assets.dll").i64(id).i32(1);
      LibraryFileBytes(doc, id, u"shared_assets.dll", Png(64), u"");
    }
    doc.i32(0);  // FrameDurations
    doc.i32(2);  // RawModels
    doc.str(u"shared_assets.dll").i64(68).i32(1);
    LibraryFileBytes(doc, 68, u"shared_assets.dll", Bytes().u8({'x', 'o', 'f', ' '}).fill(20, '0'), u"");
    doc.str(u"water.fxo").i64(3).i32(1);
    LibraryFileBytes(doc, 0, u"", Bytes().u8({0x01, 0x09, 0xFF, 0xFE}).fill(30, 0), u"water.fxo");
    doc.i32(1);  // GuidFiles
    doc.str(u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}").str(u"Water mask").u8({1});
    doc.i32(8).u8({'D', 'D', 'S', ' ', 0x7C, 0, 0, 0}).str(u"mask.dds");
    return doc;
}
