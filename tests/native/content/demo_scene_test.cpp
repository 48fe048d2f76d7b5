// The demo document as the build packs it from content/scenes/demo.json:
// it loads, and holds the slides, pictures and music the demo promises.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <stb/stb_image.h>

#include "document/scene_document.h"
#include "scene_json.h"

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bytes_.empty()) << DEMO_DOCUMENT;
    dump_ = scenetool::DumpDocument(bytes_);
  }
  // Each brush's mask is in the GUID table under its key, as the 512 x 512
  // A8 texture with its mip chain.
  void ExpectMasksInTheGuidTable(const scenetool::Json& brushes) {
    const auto& table = dump_["resources"]["GuidFiles"];
    for (const auto& brush : brushes) {
      const auto& key = brush["base"]["maskId"];
      const scenetool::Json* entry = nullptr;
      for (const auto& e : table)
        if (e["guid"] == key) entry = &e;
      ASSERT_NE(entry, nullptr) << key;
      const auto& texture = (*entry)["file"]["texture"];
      EXPECT_EQ(texture["format"], "A8");
      EXPECT_EQ(texture["width"], 512);
      EXPECT_EQ(texture["height"], 512);
      EXPECT_EQ(texture["levels"], 10);
    }
  }

  const std::vector<std::uint8_t> bytes_ = ReadBytes(DEMO_DOCUMENT);
  scenetool::Json dump_;
};

TEST_F(DemoDocument, LoadsWithTheSaversLoader) {
  EXPECT_NO_THROW(LoadSceneDocument(bytes_));
}

TEST_F(DemoDocument, ShowsFifteenSlidesEachWithAnEmbeddedPicture) {
  const auto& slides = dump_["root"]["slides"];
  ASSERT_EQ(slides.size(), 15u);
  const auto& images = dump_["resources"]["RawImages"];
  std::vector<std::pair<int, int>> sizes;
  for (const auto& slide : slides) {
    SCOPED_TRACE(slide["name"].get<std::string>());
    EXPECT_EQ(slide["class"], "DS_SlideContainer");
    EXPECT_GE(slide["fadeIn"].get<int>(), 1);
    EXPECT_GE(slide["fadeOut"].get<int>(), 1);
    EXPECT_GE(slide["hold"].get<int>(), 8);
    // A light effect's layer keeps the picture in its 2D layer level.
    const auto& layer = slide["layer"].contains("base") ? slide["layer"]["base"] : slide["layer"];
    EXPECT_EQ(layer["class"], "DS_2D_Light");
    const auto& link = layer["image"];
    const scenetool::Json* entry = nullptr;
    for (const auto& image : images) {
      if (image["name"] == link["name"] && image["stamp"] == link["stamp"]) entry = &image;
    }
    ASSERT_NE(entry, nullptr) << "no embedded picture for the slide's link";
    ASSERT_EQ((*entry)["files"].size(), 1u);
    const auto& file = (*entry)["files"][0];
    EXPECT_EQ(file["kind"], "JPEG");
    const std::vector<std::uint8_t> jpeg = scenetool::Base64Decode(file["base64"].get<std::string>());
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(stbi_info_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &w, &h, &channels));
    sizes.emplace_back(w, h);
  }
  // The first slide shows its picture through rippling water.
  EXPECT_EQ(slides[0]["layer"]["class"], "DS_WaterRingLight");
  // Wide pictures and one 4:3, which shows bars when the user turns
  // stretching off.
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), std::make_pair(1920, 1080)), 14);
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), std::make_pair(1440, 1080)), 1);
}

// The pond ripples and the sun pulses: each brush's mask is in the GUID
// table under its key, as the 512 x 512 A8 texture with its mip chain.
TEST_F(DemoDocument, TheBrushSlidesMasksAreInTheGuidTable) {
  const auto& slides = dump_["root"]["slides"];
  const scenetool::Json* brush_slide = nullptr;
  for (const auto& slide : slides)
    if (slide["name"] == "Pond and sun at dusk") brush_slide = &slide;
  ASSERT_NE(brush_slide, nullptr);
  const auto& constructors = (*brush_slide)["constructors"];
  ASSERT_EQ(constructors.size(), 2u);
  EXPECT_EQ(constructors[0]["class"], "DS_LightFX");
  EXPECT_EQ(constructors[1]["class"], "DS_WaterFX");
  ExpectMasksInTheGuidTable(constructors);
}

// The forest slide is seen from under water, fish and all; on the pond the
// sky shows through a background copy, rippled by waves over it.
TEST_F(DemoDocument, TheUnderwaterAndReflectionSlides) {
  const scenetool::Json* under = nullptr;
  const scenetool::Json* reflection = nullptr;
  for (const auto& slide : dump_["root"]["slides"]) {
    if (slide["name"] == "Forest under water") under = &slide;
    if (slide["name"] == "Sky in the pond") reflection = &slide;
  }
  ASSERT_NE(under, nullptr);
  ASSERT_NE(reflection, nullptr);
  EXPECT_EQ((*under)["layer"]["class"], "FakeUndervater");
  EXPECT_EQ((*under)["layer"]["underwater"]["base"]["effectLink"]["stamp"], 88);
  EXPECT_FALSE((*under)["constructors"].empty());
  const auto& brushes = (*reflection)["constructors"];
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(brushes[0]["class"], "DS_WavesFX");
  EXPECT_EQ(brushes[1]["class"], "DS_BackgroundCopy");
  ExpectMasksInTheGuidTable(brushes);
}

TEST_F(DemoDocument, PlaysTwoPiecesOfMusicAsWav) {
  const auto& audio = dump_["root"]["audio"];
  ASSERT_EQ(audio.size(), 2u);
  for (const auto& entry : audio) {
    const std::vector<std::uint8_t> wav = scenetool::Base64Decode(entry["data"]["base64"].get<std::string>());
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    const std::string name = entry["data"]["file_name"].get<std::string>();
    EXPECT_EQ(name.substr(name.size() - 4), ".wav") << "the music keeps a name that says WAV";
  }
  std::cout << "demo document: " << bytes_.size() << " bytes\n";
}

// Every sprite family plays on some slide, with its picture in the document.
TEST_F(DemoDocument, ShowsEverySpriteFamilyWithItsPicture) {
  const std::set<std::string> families = {
      "DS_GodRayConstructor",   "DS_FlowConstructor",     "DS_RainConstructor",      "DS_StatObjConstructor",
      "DS_FlowerConstructor",   "DS_DischargeConstructor", "DS_SparkleConstructor",  "DS_FogConstructor",
      "DS_LightingConstructor", "DS_GrassConstructor",    "DS_FishConstructor",      "DS_BirdConstructor",
      "DS_GhostConstructor"};
  const auto& images = dump_["resources"]["RawImages"];
  std::set<std::string> shown;
  for (const auto& slide : dump_["root"]["slides"]) {
    for (const auto& item : slide["constructors"]) {
      const std::string family = item["class"].get<std::string>();
      shown.insert(family);
      // The sprite level lies below the family's own levels.
      const scenetool::Json* level = &item;
      while (level->contains("base") && (*level)["class"] != "DS_BaseSpriteProp") level = &(*level)["base"];
      if ((*level)["class"] != "DS_BaseSpriteProp") continue;
      const auto& link = (*level)["image"];
      bool embedded = false;
      for (const auto& image : images)
        embedded |= image["name"] == link["name"] && image["stamp"] == link["stamp"] && !image["files"].empty();
      EXPECT_TRUE(embedded) << family << " on " << slide["name"] << " has no picture in the document";
    }
  }
  for (const std::string& family : families) EXPECT_TRUE(shown.count(family)) << family << " is on no slide";
}

}  // namespace

// The butterflies and the clock carry their meshes: every mesh link of a 3D
// object has its .x file in the document.
TEST_F(DemoDocument, ThreeDObjectsHaveTheirMeshesInTheDocument) {
  const auto& models = dump_["resources"]["RawModels"];
  std::set<std::string> shown;
  for (const auto& slide : dump_["root"]["slides"]) {
    for (const auto& item : slide["constructors"]) {
      const std::string family = item["class"].get<std::string>();
      if (family != "DS_ButterflyConstructor" && family != "DS_ClockConstructor") continue;
      shown.insert(family);
      std::vector<scenetool::Json> links = {item["base"]["mesh"]};
      if (family == "DS_ButterflyConstructor") links.push_back(item["bodyMesh"]);
      for (const auto& link : links) {
        bool embedded = false;
        for (const auto& model : models)
          embedded |= model["name"] == link["name"] && model["stamp"] == link["stamp"] && !model["files"].empty();
        EXPECT_TRUE(embedded) << family << " mesh " << link["stamp"] << " is not in the document";
      }
    }
  }
  EXPECT_EQ(shown.size(), 2u);
}
