/*
 * Checks whole documents: a header string, the slide show root with its slides and audio, and the
 * resource manager at the end. SmallDocument spells out such a document in bytes, and the tests
 * read it through ReadSceneDocument, compare the object tree and write it back. The fixture test
 * builds a larger tree in memory, where parents own their children through unique_ptr, and
 * compares its bytes with a golden file.
 */
#include <gtest/gtest.h>

#include "brushes/light_fx.h"
#include "document/scene_document.h"
#include "lights/water_ring_light.h"
#include "records/record_test_util.h"
#include "scene/slide_show.h"
#include "sprites/god_ray.h"

using namespace records_test;

namespace {

// An empty resource manager of version 3: four empty tables.
Bytes EmptyManager() {
  Bytes b;
  b.header(u"DS_DocResManager", 3).i32(0).i32(0).i32(0).i32(0);
  return b;
}

// A small document in the shape of the shipped one: header, root, one slide
// with a plain layer and one god ray item, no audio, the resource manager.
Bytes SmallDocument() {
  Bytes b;
  b.str(u"QTZ v 4.0.0");
  // The number after the root's header counts the slides. In the same way the 1 after the layer
  // counts the slide's items, and the 0 near the end counts audio entries.
  b.header(u"DS_SlideShow_Light", 1).i32(1);
  b.header(u"DS_SlideContainer", 1).u32(1).u32(1).u32(10).u32(4).str(u"Slide 0");
  b.header(u"DS_2D_Light", 2).link(u"C:\\pics\\sea.jpg", 1331467642);
  b.i32(1);
  b.header(u"DS_GodRayConstructor", 1).u32(80);
  b.header(u"DS_BaseSpriteProp", 6).header(u"DS_ViewObjCtrl", 2);
  b.u32(0).u32(1920).u32(0).u32(1200).u32(0).u32(0).f32(0).f32(1).f32(0).f32(1).u8({0}).u32(50);
  b.header(u"DS_ABObj_Constructor", 1).str(u"Rays of light 1");
  b.u32(10).u32(40).u32(68).u32(0).i32(0xFFFF).f32(1).f32(0).f32(1).f32(1).f32(1);
  b.link(u"shared_assets.dll", 26).link(u"", 0).u32(1).f32(0).u32(1).f32(0).u8({0}).u32(0).u32(0).u32(0).u32(0);
  b.i32(0);  // audio entries
  b.append(EmptyManager());
  return b;
}

TEST(SlideShowRecords, SmallDocumentReadsSlideLayerAndItems) {
  // The header string has 11 UTF-16 characters, 22 bytes, with 4 more in front, so the root starts
  // at offset 26, or 0x1A. Three bytes further lies 18, the length of the name DS_SlideShow_Light.
  const Bytes bytes = SmallDocument();
  // The root's class header starts right after the 26-byte header string.
  EXPECT_EQ(bytes.data()[0x1A + 3], 18);
  SceneDocument doc = ReadSceneDocument(bytes.data());
  auto* show = dynamic_cast<DS_SlideShow_Light*>(doc.root.get());
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->slides.size(), 1u);
  const DS_SlideContainer& slide = *show->slides[0];
  EXPECT_EQ(slide.fadeIn.value, 1u);
  EXPECT_EQ(slide.hold.value, 10u);
  EXPECT_EQ(slide.fourth.value, 4);
  EXPECT_EQ(slide.name.value, u"Slide 0");
  ASSERT_TRUE(slide.layer);
  EXPECT_EQ(slide.layer->image.key.stamp, 1331467642);
  ASSERT_EQ(slide.constructors.size(), 1u);
  auto* ray = dynamic_cast<DS_GodRayConstructor*>(slide.constructors[0].get());
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->name, u"Rays of light 1");
  EXPECT_TRUE(show->audio.empty());
  // Reading selects no current slide, and with one slide loaded the next index is 1.
  EXPECT_EQ(show->currentSlide, nullptr);
  EXPECT_EQ(show->nextIndex, 1);
  EXPECT_EQ(WriteSceneDocument(doc), bytes.data());
}

TEST(SlideShowRecords, EveryProperPrefixOfTheDocumentFails) {
  // The temporary Bytes lives until the end of this full expression, so its data stays valid for
  // every prefix tried.
  ExpectEveryProperPrefixFails(SmallDocument().data(), [](auto prefix) { ReadSceneDocument(prefix); });
}

TEST(SlideShowRecords, AConstructorInTheLayerPlaceStopsTheLoad) {
  Bytes b;
  b.header(u"DS_SlideContainer", 1).u32(1).u32(1).u32(10).u32(0).str(u"");
  b.header(u"DS_GodRayConstructor", 1);  // not a layer class
  EXPECT_THROW(ReadRecord(b.data(), SlideRegistry()), DocumentError);
}

TEST(SlideShowFixtures, DocumentWithSlidesLayersItemsAndAudio) {
  SceneDocument doc;
  doc.root = CreateSlideShow();
  doc.resources = std::make_unique<DS_DocResManager>();
  auto& show = dynamic_cast<DS_SlideShow_Light&>(*doc.root);
  auto first = std::make_unique<DS_SlideContainer>();
  first->hold.value = 20, first->fourth.value = 4, first->name.value = u"Slide 0";
  auto ring = std::make_unique<DS_WaterRingLight>();
  ring->image.key = ResourceKey(u"C:\\pics\\sea.jpg", 1331467642);
  // Ownership passes to the slide here; ring is null afterwards, so its key had to be set before.
  first->layer = std::move(ring);
  auto ray = std::make_unique<DS_GodRayConstructor>();
  ray->name = u"Rays";
  first->constructors.push_back(std::move(ray));
  auto blink = std::make_unique<DS_LightFX>();
  blink->name = u"Blinking brush";
  blink->maskId = u"{00112233-4455-6677-8899-AABBCCDDEEFF}";
  first->constructors.push_back(std::move(blink));
  show.slides.push_back(std::move(first));
  auto second = std::make_unique<DS_SlideContainer>();
  second->fadeOut.value = 0;
  second->layer = std::make_unique<DS_2D_Light>();
  // A version 1 layer level stores no link, so the key read back for this slide is the constructed
  // default checked below.
  second->layer->layerHeader.version = 1;
  show.slides.push_back(std::move(second));
  auto audio = std::make_unique<DS_AudioFile>();
  audio->path = u"C:\\music\\song.mp3";
  const std::uint8_t sound[] = {'I', 'D', '3', 4, 0};
  audio->data.SetData(sound);
  audio->data.file_name = u"song.mp3";
  show.audio.push_back(std::move(audio));

  // RoundTrip handles single items, so the document goes through Fixture, ReadSceneDocument and a
  // second write one by one.
  const std::vector<std::uint8_t> stored = Fixture("slide_show", WriteSceneDocument(doc));
  SceneDocument read = ReadSceneDocument(stored);
  auto* s = dynamic_cast<DS_SlideShow_Light*>(read.root.get());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->slides.size(), 2u);
  EXPECT_EQ(s->slides[0]->hold.value, 20u);
  // The layer pointer has a base type; the cast shows that the stored class name brought back the
  // derived class.
  EXPECT_NE(dynamic_cast<DS_WaterRingLight*>(s->slides[0]->layer.get()), nullptr);
  ASSERT_EQ(s->slides[0]->constructors.size(), 2u);
  EXPECT_NE(dynamic_cast<DS_LightFX*>(s->slides[0]->constructors[1].get()), nullptr);
  EXPECT_EQ(s->slides[1]->fadeOut.value, 0u);
  EXPECT_EQ(s->slides[1]->layer->image.key, ResourceKey(u"shared_assets.dll", 5));
  ASSERT_EQ(s->audio.size(), 1u);
  EXPECT_EQ(s->audio[0]->path, u"C:\\music\\song.mp3");
  EXPECT_EQ(s->audio[0]->data.size(), 5u);
  EXPECT_EQ(WriteSceneDocument(read), stored);
}

}  // namespace
