// ReplaceResource (scenetool embed): the tiny library, whose resource
// section is its last (rewritten in place), and the built saver, whose is
// not (a new last section), with a document larger than the saver; and
// RemoveResource (scenetool remove), which writes the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pe_embed.h"
#include "platform/pe_resources.h"

namespace {

using platform::PeImage;
using platform::ResourceName;

// A file that cannot be opened gives an empty vector and no error, so callers check for that. The
// stream iterators copy bytes as they are, white space included.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using platform::GetLe32;

const ResourceName kDds = platform::DdsResourceType();

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// What a loader checks of the rewritten image: it reads, its checksum and
// image size are right, the resource directory lies in the last section, and
// every resource other than the replaced one is unchanged. The replaced one
// holds `data`, or is gone when there is none.
void ExpectSoundRewrite(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                        const ResourceName& name, const std::vector<std::uint8_t>* data) {
  platform::PeProblem problem;
  const std::optional<PeImage> old_image = PeImage::Read(before);
  const std::optional<PeImage> image = PeImage::Read(after, &problem);
  // A fatal assertion in this helper ends the helper only; the calling test carries on after it.
  ASSERT_TRUE(image) << problem.message << " at " << problem.offset;
  const auto& l = image->layout();
  // The checksum's own position is passed along because the stored field cannot count towards its
  // own sum.
  EXPECT_EQ(GetLe32(after, l.checksum_offset), platform::PeChecksum(after, l.checksum_offset));

  const auto& sections = image->sections();
  ASSERT_EQ(image->resource_section(), static_cast<int>(sections.size()) - 1);
  std::uint64_t end = 0;
  for (const auto& s : sections) {
    // A section takes up the larger of its virtual and raw sizes. The furthest end, rounded up to
    // the section alignment, must be the image size: an end of 0x5234 with alignment 0x1000 gives
    // 0x6000.
    end = std::max<std::uint64_t>(end, s.virtual_address + std::max(s.virtual_size, s.raw_size));
    EXPECT_EQ(s.raw_offset % l.file_alignment, 0u) << s.name;
    EXPECT_EQ(s.virtual_address % l.section_alignment, 0u) << s.name;
  }
  EXPECT_EQ(l.size_of_image, (end + l.section_alignment - 1) / l.section_alignment * l.section_alignment);

  const platform::PeResource* ours = image->Find(kDds, name);
  if (data) {
    ASSERT_NE(ours, nullptr);
    EXPECT_TRUE(std::equal(ours->data.begin(), ours->data.end(), data->begin(), data->end()));
  } else {
    EXPECT_EQ(ours, nullptr);
  }
  std::size_t others = 0;
  for (const auto& r : old_image->resources()) {
    // Language is left out of this match: a replacement or removal covers every language of the
    // resource, so none of them is expected to survive as it was.
    if (r.type.Matches(kDds) && r.name.Matches(name)) continue;
    ++others;
    bool found = false;
    for (const auto& n : image->resources()) {
      if (n.type.Matches(r.type) && n.name.Matches(r.name) && n.language == r.language) {
        found = true;
        EXPECT_TRUE(std::equal(n.data.begin(), n.data.end(), r.data.begin(), r.data.end()))
            << r.type.Describe() << " " << r.name.Describe();
      }
    }
    EXPECT_TRUE(found) << r.type.Describe() << " " << r.name.Describe() << " lost";
  }
  // The loop above finds losses but not extras. The total also catches a duplicate, or a second
  // language of the replaced resource left behind.
  EXPECT_EQ(image->resources().size(), others + (data ? 1 : 0));
}

TEST(ReplaceResource, RewritesTheLastSectionOfTheTinyLibraryInPlace) {
  const std::vector<std::uint8_t> tiny = ReadBytes(TINY_DLL);
  ASSERT_FALSE(tiny.empty());
  const std::size_t sections = PeImage::Read(tiny)->sections().size();
  struct Case {
    const char* what;
    ResourceName name;
    std::uint16_t language;  // of the resource afterwards
  };
  // Resource 7 starts with two languages and ends as a single entry under 0x407; resources that
  // did not exist before are created under 0x409.
  const Case cases[] = {
      {"the document", ResourceName::Id(107), 0x409},
      {"both languages of one resource", ResourceName::Id(7), 0x407},
      {"a new resource", ResourceName::Id(200), 0x409},
      {"a new named resource", ResourceName::Named(u"SCENE"), 0x409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> data = Bytes(std::string("new bytes for ") + c.what);
    // Each case starts again from the untouched library, and its data carries the case's name, so
    // bytes from another case cannot pass for the right ones.
    const std::vector<std::uint8_t> out = scenetool::ReplaceResource(tiny, kDds, c.name, data);
    ExpectSoundRewrite(tiny, out, c.name, &data);
    const PeImage image = *PeImage::Read(out);
    EXPECT_EQ(image.sections().size(), sections);
    EXPECT_EQ(image.Find(kDds, c.name)->language, c.language);
  }
}

TEST(ReplaceResource, RefusesWhatIsNotAnExecutable) {
  // The text opens with the MZ signature but its 19 bytes are too short for a DOS header, so a
  // check of the signature alone would let it through.
  const std::vector<std::uint8_t> text = Bytes("MZ but nothing more");
  try {
    scenetool::ReplaceResource(text, kDds, ResourceName::Id(107), text);
    // Reached only when nothing was thrown. The try block is used so that the message can be
    // examined as well as the exception's type.
    ADD_FAILURE() << "accepted";
  } catch (const scenetool::PeWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("not a readable Windows executable"), std::string::npos) << e.what();
  }
}

TEST(RemoveResource, LeavesOutEveryLanguageOfTheResourceAndKeepsTheRest) {
  const std::vector<std::uint8_t> tiny = ReadBytes(TINY_DLL);
  ASSERT_FALSE(tiny.empty());
  const struct {
    const char* what;
    ResourceName name;
  } cases[] = {
      {"the document", ResourceName::Id(107)},
      {"both languages of one resource", ResourceName::Id(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The resource must be there beforehand, or its absence afterwards would prove nothing.
    ASSERT_NE(PeImage::Read(tiny)->Find(kDds, c.name), nullptr);
    ExpectSoundRewrite(tiny, scenetool::RemoveResource(tiny, kDds, c.name), c.name, nullptr);
  }
  try {
    // The library has no resource 200. Removing it must raise an error rather than return an
    // unchanged image.
    scenetool::RemoveResource(tiny, kDds, ResourceName::Id(200));
    ADD_FAILURE() << "removed a resource that is not there";
  } catch (const scenetool::PeWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("no such resource"), std::string::npos) << e.what();
  }
}

class BuiltSaverEmbed : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests never work on an empty
    // saver_.
    if (!std::filesystem::exists(SAVER_SCR)) GTEST_SKIP() << "the Windows tree is not built: " << SAVER_SCR;
    saver_ = ReadBytes(SAVER_SCR);
  }
  std::vector<std::uint8_t> saver_;
};

TEST_F(BuiltSaverEmbed, ADocumentLargerThanTheSaverGoesIntoANewLastSection) {
  std::vector<std::uint8_t> big(saver_.size() * 2 + 12345);
  std::uint32_t x = 12345;
  // A linear congruential generator with a fixed seed, wrapping at 32 bits: the data is the same
  // on every run, and shifted or misplaced bytes show up in the comparison. The top byte is used
  // because the low bits of such a generator repeat after short periods.
  for (auto& b : big) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const std::vector<std::uint8_t> out = scenetool::ReplaceResource(saver_, kDds, ResourceName::Id(107), big);
  ExpectSoundRewrite(saver_, out, ResourceName::Id(107), &big);

  const PeImage before = *PeImage::Read(saver_);
  const PeImage after = *PeImage::Read(out);
  ASSERT_EQ(after.sections().size(), before.sections().size() + 1);
  // The new section is appended, so the old resource section keeps its index. Its header stays
  // under a new name while its bytes leave the file.
  const auto& old = after.sections()[before.resource_section()];
  EXPECT_EQ(old.name, ".oldrsrc");
  EXPECT_EQ(old.raw_size, 0u) << "the old tree's bytes are gone";
  EXPECT_EQ(after.sections().back().name, ".rsrc");
  // The growth beyond the document itself must stay under 4096 bytes, which leaves room for a
  // header and alignment padding.
  EXPECT_LT(out.size(), saver_.size() + big.size() + 4096);

  // The symbol table (and the string table after it) moved with the bytes.
  const auto& l = before.layout();
  // The COFF header holds the symbol table's file position at offset 8 and the number of symbols
  // at offset 12. That position is a file offset, so it has to change when bytes before the table
  // go or are added.
  const std::uint32_t symbols = GetLe32(saver_, l.coff_offset + 8), count = GetLe32(saver_, l.coff_offset + 12);
  if (symbols) {
    const std::uint32_t moved = GetLe32(out, l.coff_offset + 8);
    // A symbol record is 18 bytes, and the string table right after the records begins with its
    // own length, those four bytes included. With 100 symbols and a length of 500 the block is
    // 2300 bytes.
    const std::size_t table = std::size_t(count) * 18 + GetLe32(saver_, symbols + std::size_t(count) * 18);
    ASSERT_LE(moved + table, out.size());
    EXPECT_TRUE(std::equal(saver_.begin() + symbols, saver_.begin() + symbols + table, out.begin() + moved));
  }

  // Embedding into the result rewrites its last section: no third copy.
  const std::vector<std::uint8_t> small = Bytes("a small document");
  const std::vector<std::uint8_t> again = scenetool::ReplaceResource(out, kDds, ResourceName::Id(107), small);
  ExpectSoundRewrite(out, again, ResourceName::Id(107), &small);
  EXPECT_EQ(PeImage::Read(again)->sections().size(), after.sections().size());
  // Rearranged, the new file must be smaller than the previous one less the big document plus 8192
  // bytes. The big document is therefore really gone, with some room for the small one and its
  // padding.
  EXPECT_LT(again.size() + big.size() - 2 * 4096, out.size());
}

}  // namespace
