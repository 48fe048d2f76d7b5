// The document resource manager at run time: what loading makes of the
// stored tables, and the lookups scene classes make by file link.

#include "document/resource_manager.h"
#include "document/scene_document.h"
#include "media_fixture.h"

namespace {

// Written in capitals so the GUID test can store and ask for the same value in other letters and
// check which spelling is kept.
const std::u16string kGuid = u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}";

// Each test has its own manager_. The tests fill its public tables by hand, call CreateMedia and
// read back ImageSets, RawFiles and GuidTextures. Some skip the tables and ask by link, so that
// the manager goes to the libraries registered in modules_. What was really made, as opposed to
// reused, is read from the log of device_.
class ResourceManagerTest : public MediaTest {
 protected:
  DS_DocResManager manager_;
};

TEST_F(ResourceManagerTest, LoadingMakesEveryImageATextureAndDropsTheStoredCopies) {
  const ResourceKey animated(u"C:\\art\\flame.png", 100), still(u"C:\\art\\still.png", 200);
  const ResourceKey library(u"shared_assets.dll", 6), mesh(u"C:\\art\\cube.x", 300);
  // The frames differ in width so that the checks below can tell which one sizes the set: the
  // first would give width 8 and aspect 0.5, the last gives 16 and 0.25.
  manager_.RawImages[animated] = {MakeFile(u"", 0, Png(8, 4), u"a.png"), MakeFile(u"", 0, Png(16, 4), u"b.png")};
  manager_.RawImages[still] = {MakeFile(u"", 0, Png(30, 15), u"s.png")};
  // The library is absent: its picture comes from the document's copy.
  manager_.RawImages[library] = {MakeFile(u"shared_assets.dll", 6, Png(12, 6))};
  manager_.FrameDurations[animated] = {0.25f, 0.5f};
  // A single picture is given a duration here to show that it does not reach the finished set,
  // whose frame_durations stay empty.
  manager_.FrameDurations[still] = {1.0f};
  manager_.RawModels[mesh] = {MakeFile(u"", 0, CubeMesh(), u"cube.x")};
  manager_.GuidFiles[kGuid] = GuidFile{kGuid, u"mask.dds", 1, MakeFile(u"", 0, Png(4, 4))};

  manager_.CreateMedia();

  const ImageSet& flame = manager_.ImageSets.at(animated);
  ASSERT_EQ(flame.textures.size(), 2u);
  EXPECT_TRUE(flame.textures[0].texture && flame.textures[1].texture);
  EXPECT_EQ(flame.frame_durations, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(flame.width, 16u);  // the last frame's
  // Aspect is height over width: 4 / 16.
  EXPECT_FLOAT_EQ(flame.aspect, 0.25f);
  const ImageSet& one = manager_.ImageSets.at(still);
  EXPECT_EQ(one.textures.size(), 1u);
  EXPECT_TRUE(one.frame_durations.empty());
  EXPECT_EQ(one.width, 30u);
  EXPECT_TRUE(manager_.ImageSets.at(library).textures.at(0).texture);
  EXPECT_EQ(manager_.ImageSets.at(library).width, 12u);

  EXPECT_TRUE(manager_.RawImages.empty());
  EXPECT_TRUE(manager_.GuidFiles.empty());
  // Three image keys and the mesh key. A GUID file adds no entry, as the next test also shows with
  // five image keys and one GUID file counted as five.
  EXPECT_EQ(manager_.RawFiles.size(), 4u);
  EXPECT_EQ(manager_.RawFiles.at(still).at(0).size(), Png(30, 15).size());
  // Models outlast loading, unlike pictures and GUID files. GetMesh still needs them, because it
  // is asked later with a vertex stride.
  EXPECT_EQ(manager_.RawModels.size(), 1u);
  // GuidFiles is already empty at this point, so the texture cannot depend on that table.
  EXPECT_TRUE(manager_.GetGuidTexture(kGuid));
  // Both entries stay, including the still's duration that its image set ignored.
  EXPECT_EQ(manager_.FrameDurations.size(), 2u);
}

TEST_F(ResourceManagerTest, MediaMadeWhenAskedIsMadeOnceForWhatIsAskedAndAnswersAsLoadingAtOnce) {
  const ResourceKey animated(u"C:\\art\\flame.png", 100), still(u"C:\\art\\still.png", 200);
  const ResourceKey unused(u"C:\\art\\unused.png", 300);
  // Library entries (the library is absent) that scene classes register again.
  const ResourceKey kept(u"shared_assets.dll", 42), replaced(u"shared_assets.dll", 43);
  manager_.RawImages[animated] = {MakeFile(u"", 0, Png(8, 4), u"a.png"), MakeFile(u"", 0, Png(16, 4), u"b.png")};
  manager_.RawImages[still] = {MakeFile(u"", 0, Png(30, 15), u"s.png")};
  manager_.RawImages[unused] = {MakeFile(u"", 0, Png(2, 2), u"u.png")};
  manager_.RawImages[kept] = {MakeFile(u"shared_assets.dll", 42, Png(12, 6))};
  manager_.RawImages[replaced] = {MakeFile(u"shared_assets.dll", 43, Png(12, 6))};
  manager_.FrameDurations[animated] = {0.25f, 0.5f};
  manager_.GuidFiles[kGuid] = GuidFile{kGuid, u"mask.dds", 1, MakeFile(u"", 0, Png(4, 4))};
  // Counts the texture creations logged so far. The expected totals are 0 after CreateMedia, 1
  // with the still, 3 with the two flame frames, 5 with the two library entries and 6 with the
  // GUID file.
  const auto made = [&] { return CountLines(device_->Log(), "CreateTextureFromFileInMemory"); };

  manager_.CreateMedia(MediaTiming::WhenAsked);
  EXPECT_EQ(made(), 0);
  // The stored tables are emptied although no texture exists yet, so later requests must not look
  // for their bytes here.
  EXPECT_TRUE(manager_.RawImages.empty());
  EXPECT_TRUE(manager_.GuidFiles.empty());
  EXPECT_EQ(manager_.RawFiles.size(), 5u);

  const ImageSet& one = manager_.GetImageSet(DS_ImageFileLink(still));
  EXPECT_EQ(made(), 1);
  ASSERT_EQ(one.textures.size(), 1u);
  EXPECT_EQ(one.width, 30u);
  // The same address means that the set is stored once and handed out by reference. The total of 3
  // below, one still and two frames, confirms that this second request made nothing.
  EXPECT_EQ(&manager_.GetImageSet(DS_ImageFileLink(still)), &one);
  // Asked for as a packaged set, the document's frames are found.
  const ImageSet& flame = manager_.LoadImageSetFromLibrary(DS_ImageFileLink(animated));
  EXPECT_EQ(made(), 3);
  ASSERT_EQ(flame.textures.size(), 2u);
  EXPECT_EQ(flame.frame_durations, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(flame.width, 16u);
  // Frames registered under a key the document has keep the document's; a
  // file registered under one gets the library texture already made from the
  // document's copy, as at loading.
  DS_ImageFileLink frames_link, file_link;
  // A 2 x 2 picture is offered under a key whose document copy is 12 x 6. A width of 12 in the set
  // shows that the document's picture won.
  manager_.AddImageFrames({MakeFile(u"shared_assets.dll", 42, Png(2, 2))}, {}, frames_link);
  EXPECT_EQ(manager_.ImageSets.at(kept).width, 12u);
  // The same contest through the other entry point: the 6 x 2 picture offered here loses to the
  // stored 12 x 6 one.
  manager_.AddImageFile(MakeFile(u"shared_assets.dll", 43, Png(6, 2)), file_link);
  EXPECT_EQ(manager_.GetImageSet(file_link).width, 12u);
  // Two more than before, one for each library key, so neither of the offered pictures caused an
  // extra texture.
  EXPECT_EQ(made(), 5);
  EXPECT_TRUE(manager_.GetGuidTexture(kGuid));
  EXPECT_EQ(manager_.GetGuidTexture(kGuid).Get(), manager_.GetGuidTexture(kGuid).Get());
  EXPECT_EQ(made(), 6);
  // A picture nobody asked for does not even get an empty entry. Code that walks ImageSets under
  // WhenAsked sees just the sets requested so far.
  EXPECT_FALSE(manager_.ImageSets.contains(unused));
}

TEST_F(ResourceManagerTest, GuidsAreFoundByValueWhateverTheCaseOfTheirLetters) {
  for (const MediaTiming timing : {MediaTiming::AtOnce, MediaTiming::WhenAsked}) {
    SCOPED_TRACE(timing == MediaTiming::AtOnce ? "made at once" : "made when asked");
    // A manager of its own for each timing, so that the GuidTextures counts below start from
    // nothing.
    DS_DocResManager manager;
    manager.GuidFiles[kGuid] = GuidFile{kGuid, u"mask.dds", 1, MakeFile(u"", 0, Png(4, 4))};
    // A second file stored under the same GUID in other letters replaces it.
    const std::u16string lower = u"{9d8b6c95-cf81-4f5f-8914-7eb55bed6fba}";
    manager.GuidFiles[lower] = GuidFile{lower, u"mask2.dds", 1, MakeFile(u"", 0, Png(8, 8))};
    // One entry for two spellings shows that the table's keys compare without regard to case.
    // Assigning to an existing key changes the file but leaves the first spelling as the key.
    EXPECT_EQ(manager.GuidFiles.size(), 1u);
    manager.CreateMedia(timing);

    gfx::Texture* stored = manager.GetGuidTexture(kGuid).Get();
    ASSERT_TRUE(stored);
    for (const std::u16string& asked : {lower, std::u16string(u"{9d8B6C95-Cf81-4F5F-8914-7eB55BED6FBa}")})
      EXPECT_EQ(manager.GetGuidTexture(asked).Get(), stored);
    EXPECT_EQ(manager.GuidTextures.size(), 1u);
    EXPECT_EQ(manager.GuidTextures.begin()->first, kGuid) << "the stored text is kept";
    // Another GUID, even one digit apart, is another slot.
    EXPECT_FALSE(manager.GetGuidTexture(u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBB}"));
    // The failed lookup left a null slot behind, taking the count from 1 to 2. An entry in
    // GuidTextures is therefore no proof that a texture exists.
    EXPECT_EQ(manager.GuidTextures.size(), 2u);
  }
}

TEST_F(ResourceManagerTest, APictureThatCannotBeMadeLeavesANullSlot) {
  const ResourceKey key(u"C:\\art\\broken.png", 1);
  manager_.RawImages[key] = {MakeFile(u"", 0, {1, 2, 3}, u"broken.png"), MakeFile(u"", 0, Png(2, 2), u"ok.png")};
  manager_.CreateMedia();
  const ImageSet& set = manager_.ImageSets.at(key);
  // The broken frame is not dropped from the set, so index i still means stored file i. Users of a
  // set must check each texture for null.
  ASSERT_EQ(set.textures.size(), 2u);
  EXPECT_FALSE(set.textures[0].texture);
  EXPECT_TRUE(set.textures[1].texture);
}

TEST_F(ResourceManagerTest, ImageLinksResolveEmbeddedFilesAndLibraryLinksOnly) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 62, Png(64, 16));
  // A path the document did not embed: an empty set, no library asked.
  EXPECT_TRUE(manager_.GetImageSet(DS_ImageFileLink(ResourceKey(u"C:\\art\\gone.png", 5))).textures.empty());
  // The name does not end like a library's, so the request ends without opening one, even though
  // shared_assets.dll is registered.
  EXPECT_EQ(modules_.library_opens, 0);

  // A library link, whatever the case of its extension.
  const DS_ImageFileLink link(ResourceKey(u"SHARED_ASSETS.DLL", 62));
  // Registered again in the link's own spelling, so that this tries how the manager recognises the
  // extension and not how modules_ matches names.
  modules_.AddLibrary(u"SHARED_ASSETS.DLL").Add(platform::kDdsResource, 62, Png(64, 16));
  const ImageSet& set = manager_.GetImageSet(link);
  ASSERT_EQ(set.textures.size(), 1u);
  EXPECT_TRUE(set.textures[0].texture);
  EXPECT_EQ(set.width, 64u);
  EXPECT_FLOAT_EQ(set.aspect, 0.25f);
  EXPECT_EQ(&manager_.GetImageSet(link), &set);
  // Resolving a library link also records its file under the link's key, with the resource id it
  // came from.
  EXPECT_EQ(manager_.RawFiles.at(link.key).size(), 1u);
  EXPECT_EQ(manager_.RawFiles.at(link.key)[0].resource_id, 62);

  // An absent library link keeps its one null texture of the fallback size,
  // and asking again does not grow anything.
  const DS_ImageFileLink absent(ResourceKey(u"addon_pack.dll", 3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager_.GetImageSet(absent).width, 800u);
  // This is the fourth request for the absent library. A set that gained a null texture on each
  // miss would hold four by now.
  EXPECT_EQ(manager_.GetImageSet(absent).textures.size(), 1u);
  EXPECT_EQ(manager_.RawFiles.at(absent.key).size(), 1u);
}

TEST_F(ResourceManagerTest, APackagedImageSetBecomesAnAnimatedSet) {
  const ByteVector set_bytes =
      PackagedSet({0.1f, 0.2f}, {MakeFile(u"", 0, Png(8, 8), u"f1.png"), MakeFile(u"", 0, Png(10, 5), u"f2.png")});
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 88, set_bytes);
  const DS_ImageFileLink link(ResourceKey(u"shared_assets.dll", 88));
  const ImageSet& set = manager_.LoadImageSetFromLibrary(link);
  ASSERT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(set.frame_durations, (std::vector<float>{0.1f, 0.2f}));
  // As with embedded frames, the last one sizes the set: 10 from the 10 x 5 picture, not 8 from
  // the first.
  EXPECT_EQ(set.width, 10u);
  // One library resource yields two records, one for each packed frame.
  EXPECT_EQ(manager_.RawFiles.at(link.key).size(), 2u);
  // Taken after the first load, so the repeat below must leave the number unchanged.
  const int made = CountLines(device_->Log(), "CreateTextureFromFileInMemory");
  manager_.LoadImageSetFromLibrary(link);
  EXPECT_EQ(CountLines(device_->Log(), "CreateTextureFromFileInMemory"), made);

  // An absent library gives no textures at all here, whereas GetImageSet answers the same
  // situation with one null texture 800 wide.
  EXPECT_TRUE(manager_.LoadImageSetFromLibrary(DS_ImageFileLink(ResourceKey(u"gone.dll", 88))).textures.empty());
}

TEST_F(ResourceManagerTest, EveryCutOrLyingPackagedSetGivesAnEmptySet) {
  ByteVector good = PackagedSet({0.1f}, {MakeFile(u"", 0, Png(4, 4), u"f.png")});
  auto& library = modules_.AddLibrary(u"shared_assets.dll");
  std::vector<ByteVector> bad;
  // Cuts the good set at each length from 1 byte to one short of the whole, so that the reader
  // runs out of data inside every field in turn.
  for (std::size_t n = 1; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
  // Well formed but with no durations and no files, which must also end as an empty set.
  bad.push_back(PackagedSet({}, {}));
  // The count is the whole resource. A reader that reserved room for it before comparing it with
  // the bytes left would ask for over two thousand million entries.
  ByteVector huge = {0xFF, 0xFF, 0xFF, 0x7F};  // 2^31 - 1 durations
  bad.push_back(huge);
  // No durations, followed by a file count of -1. Read as unsigned it would be 4294967295, so both
  // readings have to be refused.
  ByteVector negative = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  bad.push_back(negative);
  // Each bad set gets an id of its own. Results are kept by key, so a shared id could answer with
  // an earlier set instead of reading the new bytes.
  std::uint16_t id = 1;
  for (const ByteVector& bytes : bad) {
    library.Add(platform::kDdsResource, id, bytes);
    const DS_ImageFileLink link(ResourceKey(u"shared_assets.dll", id++));
    EXPECT_TRUE(manager_.LoadImageSetFromLibrary(link).textures.empty()) << bytes.size();
  }
}

TEST_F(ResourceManagerTest, MeshesComeFromTheDocumentOrTheLibraryAndAreBuiltOnce) {
  const ResourceKey embedded(u"C:\\art\\cube.x", 7);
  manager_.RawModels[embedded] = {MakeFile(u"", 0, CubeMesh(), u"cube.x")};
  manager_.CreateMedia();
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 68, CubeMesh());

  const DS_MeshFile from_document(embedded), from_library(ResourceKey(u"shared_assets.dll", 68));
  EXPECT_EQ(manager_.GetMesh(from_document, 32).vertex_count, 8u);
  EXPECT_EQ(manager_.GetMesh(from_library, 32).vertex_count, 8u);
  EXPECT_EQ(&manager_.GetMesh(from_library, 32), &manager_.GetMesh(from_library, 32));
  // Four requests have been made, one for the document's mesh and three for the library's, but
  // each mesh was parsed once.
  EXPECT_EQ(CountLines(device_->Log(), "LoadMeshFromMemory"), 2);

  const DS_MeshFile missing(ResourceKey(u"gone.dll", 68));
  EXPECT_EQ(manager_.GetMesh(missing, 32).vertex_count, 0u);
  // Asked a second time so that the next check can show that a repeated miss adds no further
  // record.
  EXPECT_EQ(manager_.GetMesh(missing, 32).vertex_count, 0u);
  EXPECT_EQ(manager_.RawFiles.at(missing.key).size(), 1u);
}

TEST_F(ResourceManagerTest, AnEffectIsCreatedOnceAndHandedOutWithAReferenceEachTime) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kRcDataResource, 91, EffectData());
  // The same id of type "DDS" is not an effect.
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 92, EffectData());
  const DS_HLSLEffectFile link(ResourceKey(u"shared_assets.dll", 91));
  const gfx::Ref<gfx::Effect> first = manager_.GetEffect(link);
  ASSERT_TRUE(first);
  // Counted while first is held, so any difference later comes from the second request alone.
  const std::uint32_t count = RefCount(first.Get());
  const gfx::Ref<gfx::Effect> second = manager_.GetEffect(link);
  EXPECT_EQ(second, first);
  // Each caller owns one reference and gives it back when its Ref goes away, so a caller must not
  // release the effect by hand as well.
  EXPECT_EQ(RefCount(first.Get()), count + 1);
  EXPECT_EQ(CountLines(device_->Log(), "CreateEffect"), 1);

  EXPECT_FALSE(manager_.GetEffect(DS_HLSLEffectFile(ResourceKey(u"shared_assets.dll", 92))));
  EXPECT_FALSE(manager_.GetEffect(DS_HLSLEffectFile(ResourceKey(u"gone.dll", 91))));

  // Drops the creation entries, so that the comparison below sees just the device notices.
  device_->ClearLog();
  manager_.OnLostDevice();
  manager_.OnResetDevice();
  // The effect was handed out twice but is told once, and the two failed requests leave nothing to
  // notify. The lost notice has to come before the reset.
  EXPECT_EQ(device_->Log(), (std::vector<std::string>{"effect1.OnLostDevice()", "effect1.OnResetDevice()"}));
}

TEST_F(ResourceManagerTest, AddedFilesAndFramesBecomeImageSetsUnderTheirKeys) {
  DS_ImageFileLink link;
  // The link is an output: the key under which the file was stored is written into it. The library
  // is absent, so the 6 x 3 picture comes from the file's own bytes.
  manager_.AddImageFile(MakeFile(u"shared_assets.dll", 42, Png(6, 3)), link);
  EXPECT_EQ(link.key, ResourceKey(u"shared_assets.dll", 42));
  EXPECT_EQ(manager_.GetImageSet(link).width, 6u);
  EXPECT_EQ(manager_.RawFiles.at(link.key).size(), 1u);

  DS_ImageFileLink frames_link;
  manager_.AddImageFrames({MakeFile(u"", 0, Png(2, 2), u"one.png"), MakeFile(u"", 0, Png(4, 2), u"two.png")},
                          {0.5f, 0.75f}, frames_link);
  // A set of several files is keyed by its first one, so the name of the second frame cannot be
  // used to find it.
  EXPECT_EQ(frames_link.key.name, u"one.png");
  const ImageSet& set = manager_.GetImageSet(frames_link);
  EXPECT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(set.frame_durations, (std::vector<float>{0.5f, 0.75f}));
  EXPECT_EQ(set.width, 4u);
  EXPECT_EQ(manager_.RawFiles.at(frames_link.key).size(), 2u);

  DS_ImageFileLink untouched(ResourceKey(u"keep", 1));
  // Without frames there is no first file to take a key from, so the caller's link must come back
  // unchanged.
  manager_.AddImageFrames({}, {}, untouched);
  EXPECT_EQ(untouched.key, ResourceKey(u"keep", 1));
}

TEST_F(ResourceManagerTest, TheCurrentTextureCacheIsTheCurrentManagers) {
  DS_DocResManager other;
  EXPECT_EQ(CurrentTextureCache(), nullptr);
  for (DS_DocResManager* manager : {&manager_, &other}) {
    // The cache follows the scene context, not the manager made last. When the scope ends the
    // previous context returns, and that one has no manager.
    const core::ScopedSceneContext scene({.resources = manager});
    EXPECT_EQ(CurrentTextureCache(), &manager->Textures());
  }
  EXPECT_EQ(CurrentTextureCache(), nullptr);
}

// Two screens: each manager makes its textures on its own screen's device.
TEST_F(ResourceManagerTest, EachManagersTexturesBelongToItsOwnDevice) {
  // Declared before the second manager and so destroyed after it, which lets that manager release
  // its textures while their device still exists.
  auto second_device = gfx::MakeRef<gfx::RecordingDevice>();
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 6, Png(8, 8));
  DS_DocResManager second;
  const DS_ImageFileLink link(ResourceKey(u"shared_assets.dll", 6));
  manager_.GetImageSet(link);
  {
    // Same libraries, other device. A set is made on the device that is current at its first
    // request, so the context must be in place before GetImageSet runs.
    const core::ScopedSceneContext second_screen({.device = second_device.Get(), .modules = &modules_});
    second.GetImageSet(link);
  }
  EXPECT_EQ(CountLines(device_->Log(), "CreateTextureFromFileInMemory"), 1);
  EXPECT_EQ(CountLines(second_device->Log(), "CreateTextureFromFileInMemory"), 1);
  // Both sets already exist, so asking outside the second screen's context returns the stored
  // textures.
  EXPECT_NE(manager_.GetImageSet(link).textures[0].texture, second.GetImageSet(link).textures[0].texture);
}

}  // namespace
