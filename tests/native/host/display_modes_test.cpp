/*
 * Checks the rules that turn what a graphics adapter reports into the mode, device type, vertex
 * processing and depth format to use. Raw modes are first filtered and sorted, then joined with
 * the confirmed formats into a device type's mode table, and the later choices return indexes into
 * that table. An index of kNoMode, or -1 for adapters and device types, means that nothing fits.
 * Device checks are passed in as callables, so the tests decide with lambdas what a device
 * accepts. Most choices are driven by tables of cases whose order matters, because the expected
 * values are positions.
 */
#include "host/display_modes.h"

#include <gtest/gtest.h>

namespace host {
namespace {


// Behavior 0 and an Unknown depth format are fillers: the tests that use M choose by size and
// color format alone.
ModeEntry M(std::uint32_t w, std::uint32_t h, Format f) { return {w, h, f, 0, Format::Unknown}; }

// mode_in_use is an index into modes, so a test that steps down must pass the position of its
// starting mode. The default kNoMode suits tests that only choose a mode.
DeviceTypeRecord TypeWith(DeviceType type, std::vector<ModeEntry> modes, std::uint16_t in_use = kNoMode) {
  DeviceTypeRecord t;
  t.type = type;
  t.modes = std::move(modes);
  t.mode_in_use = in_use;
  return t;
}

TEST(ModeList, FiltersDeduplicatesAndSorts) {
  const std::vector<DisplayMode> enumerated = {
      {800, 600, Format::X8R8G8B8}, {640, 480, Format::X8R8G8B8}, {320, 240, Format::X8R8G8B8},  // too small
      {1024, 399, Format::X8R8G8B8},                                                 // too low
      {800, 600, Format::X8R8G8B8},                                                  // repeat
      {800, 600, Format::R5G6B5},   {640, 400, Format::A8R8G8B8}, {1920, 1080, Format::X8R8G8B8},
      {639, 480, Format::X8R8G8B8},
  };
  // Five of the nine entries survive. 640x400 stays while a width of 639 or a height of 399 is
  // dropped, so both lower limits are inclusive. The same size in two formats counts as two modes,
  // and ties in size are ordered by the numeric format value.
  const ModeList list = BuildModeList(enumerated, Format::A8R8G8B8);
  const std::vector<DisplayMode> expected = {
      {640, 400, Format::A8R8G8B8}, {640, 480, Format::X8R8G8B8}, {800, 600, Format::R5G6B5},  // 23 before 22
      {800, 600, Format::X8R8G8B8}, {1920, 1080, Format::X8R8G8B8}};
  EXPECT_EQ(list.modes, expected);
  // Desktop format first, then formats in the order seen, each once.
  EXPECT_EQ(list.formats, (std::vector<Format>{Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5}));
}

TEST(ModeList, KeepsAtMostTheBoundOfDistinctModes) {
  std::vector<DisplayMode> many;
  // The widths run from 640 to 939, so no entry is a repeat or too small and only the bound can
  // shorten the list.
  for (std::uint32_t i = 0; i < 300; ++i) many.push_back({640 + i, 480, Format::X8R8G8B8});
  const ModeList list = BuildModeList(many, Format::X8R8G8B8);
  EXPECT_EQ(list.modes.size(), kMaxDisplayModes);
}

TEST(ModeTable, TakesConfirmedFormatsOnlyAndIsBounded) {
  const std::vector<DisplayMode> sorted = {
      {640, 480, Format::X8R8G8B8}, {640, 480, Format::R5G6B5}, {800, 600, Format::X8R8G8B8}, {800, 600, Format::R5G6B5}};
  // Only R5G6B5 is confirmed, so both X8R8G8B8 modes must drop out. The behavior and depth format
  // found for the format are copied into each of its entries, and the sorted order is kept.
  const std::vector<ConfirmedFormat> confirmed = {{Format::R5G6B5, behavior::kHardwareVp, Format::D16}};
  const auto table = BuildModeTable(sorted, confirmed);
  EXPECT_EQ(table, (std::vector<ModeEntry>{{640, 480, Format::R5G6B5, behavior::kHardwareVp, Format::D16},
                                          {800, 600, Format::R5G6B5, behavior::kHardwareVp, Format::D16}}));

  std::vector<DisplayMode> many;
  // All 200 modes have the confirmed format, so the table is cut by its own bound, kMaxModes, and
  // not by the format filter.
  for (std::uint32_t i = 0; i < 200; ++i) many.push_back({640 + i, 480, Format::R5G6B5});
  EXPECT_EQ(BuildModeTable(many, confirmed).size(), kMaxModes);
}

TEST(ModeTable, DefaultMode) {
  // A 16-bit 640x480 mode wins at its first occurrence, so index 1 is expected although index 2 is
  // 16-bit as well. With only 32-bit matches the last one stands, here index 2. Other sizes are no
  // fallback: the result is then kNoMode.
  const struct {
    const char* name;
    std::vector<ModeEntry> modes;
    std::uint16_t expected;
  } cases[] = {
      {"last 640x480", {M(640, 400, Format::X8R8G8B8), M(640, 480, Format::X8R8G8B8), M(640, 480, Format::A8R8G8B8), M(800, 600, Format::X8R8G8B8)}, 2},
      {"first 16-bit 640x480", {M(640, 480, Format::X8R8G8B8), M(640, 480, Format::X1R5G5B5), M(640, 480, Format::R5G6B5)}, 1},
      {"no 640x480", {M(800, 600, Format::X8R8G8B8)}, kNoMode},
      {"empty", {}, kNoMode},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultModeIndex(c.modes), c.expected) << c.name;
}

TEST(VertexProcessing, TriesInOrder) {
  using namespace behavior;
  const std::uint32_t hw = devcaps::kHwTransformAndLight, pure = devcaps::kPureDevice;
  // The tries go from the most hardware work to the least, and software comes last in each list.
  // The pure device is tried only along with hardware transform and lighting: the pure capability
  // alone yields just the software try. The multithreaded flag is added to the try and does not
  // replace it.
  EXPECT_EQ(VertexProcessingTries(hw | pure, false),
            (std::vector<std::uint32_t>{kPureDevice | kHardwareVp, kHardwareVp, kMixedVp, kSoftwareVp}));
  EXPECT_EQ(VertexProcessingTries(hw, false),
            (std::vector<std::uint32_t>{kHardwareVp, kMixedVp, kSoftwareVp}));
  EXPECT_EQ(VertexProcessingTries(pure, false), (std::vector<std::uint32_t>{kSoftwareVp}));
  EXPECT_EQ(VertexProcessingTries(0, true), (std::vector<std::uint32_t>{kSoftwareVp | kMultithreaded}));
}

TEST(VertexProcessing, ConfirmFormat) {
  using namespace behavior;
  const std::uint32_t hw = devcaps::kHwTransformAndLight;
  // Builds a check that accepts exactly one behavior value. The inner lambda captures wanted by
  // value, so it stays valid after accept_only has returned.
  auto accept_only = [](std::uint32_t wanted) { return [wanted](std::uint32_t b) { return b == wanted; }; };
  auto depth = []() -> std::optional<Format> { return Format::D16; };
  auto no_depth = []() -> std::optional<Format> { return std::nullopt; };

  // With these capabilities the tries are hardware, mixed, software. The first is refused and the
  // second accepted, so the result must carry kMixedVp, which shows that a refusal moves on to the
  // next try.
  auto c = ConfirmFormat(Format::X8R8G8B8, hw, false, true, accept_only(kMixedVp), depth);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->behavior, kMixedVp);
  EXPECT_EQ(c->depth_format, Format::D16);
  // Without a depth format the format is not confirmed when a depth buffer is used.
  EXPECT_FALSE(ConfirmFormat(Format::X8R8G8B8, hw, false, true, accept_only(kMixedVp), no_depth));
  // The fourth argument is now false, meaning no depth buffer is used. The missing depth format
  // then no longer blocks the confirmation and is recorded as Unknown.
  c = ConfirmFormat(Format::X8R8G8B8, hw, false, false, accept_only(kMixedVp), no_depth);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->depth_format, Format::Unknown);
  // Refused everywhere: not confirmed.
  EXPECT_FALSE(ConfirmFormat(Format::X8R8G8B8, hw, false, true, [](std::uint32_t) { return false; }, depth));
}

TEST(DepthFormat, OrderFollowsTheMinimumBits) {
  // The arguments are the minimum depth bits and the minimum stencil bits. A minimum of 16 rules
  // out D15S1 with its 15 depth bits, a stencil minimum of 1 rules out D16, D24X8 and D32, and 8
  // stencil bits leave only D24S8 because D24X4S4 has 4. No format offers 32 and 8 together, so
  // that list is empty.
  EXPECT_EQ(DepthFormatOrder(16, 0), (std::vector<Format>{Format::D16, Format::D24X8, Format::D24S8, Format::D24X4S4, Format::D32}));
  EXPECT_EQ(DepthFormatOrder(15, 1), (std::vector<Format>{Format::D15S1, Format::D24S8, Format::D24X4S4}));
  EXPECT_EQ(DepthFormatOrder(24, 8), (std::vector<Format>{Format::D24S8}));
  EXPECT_EQ(DepthFormatOrder(32, 0), (std::vector<Format>{Format::D32}));
  EXPECT_TRUE(DepthFormatOrder(32, 8).empty());

  // The pick is the first format in that order which the check accepts: with D16 refused the next
  // one, D24X8, is taken. When all are refused the result is empty, not a default format.
  EXPECT_EQ(PickDepthFormat(16, 0, [](Format f) { return f != Format::D16; }), Format::D24X8);
  EXPECT_EQ(PickDepthFormat(16, 0, [](Format f) { return f == Format::D32; }), Format::D32);
  EXPECT_EQ(PickDepthFormat(16, 0, [](Format) { return false; }), std::nullopt);
}

// Sets only the two flags that the window adapter choice is tested on; the rest of the record
// keeps its defaults.
AdapterRecord Adapter(bool usable_hw, bool usable_sw) {
  AdapterRecord a;
  a.has_usable_hardware = usable_hw;
  a.has_usable_software = usable_sw;
  return a;
}

TEST(WindowAdapter, HardwareFirstThenLastSoftware) {
  // Index 0 and 2 are software only, 1 has hardware and 3 has nothing usable. The screens in the
  // cases hold indexes into this vector, and the result is such an index too, not a position in
  // the screen list: {0, 1} and {1, 0} both give 1. Without hardware the last software adapter
  // wins, so {0, 2} gives 2 and {2, 0} gives 0.
  const std::vector<AdapterRecord> adapters = {Adapter(false, true), Adapter(true, false),
                                               Adapter(false, true), Adapter(false, false)};
  const struct {
    std::vector<int> screens;
    int expected;
  } cases[] = {
      {{0, 1}, 1}, {{1, 0}, 1}, {{0, 2}, 2}, {{2, 0}, 0}, {{3}, -1},
      {{-1, 3, 0}, 0},  // a screen without an adapter is skipped
      {{}, -1},         {{7}, -1},  // an index outside the records is ignored
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseWindowAdapter(c.screens, adapters), c.expected) << ::testing::PrintToString(c.screens);
}

// Keeps the types in the order given, since the expected results are positions in device_types.
// The bool of each pair says whether the type can run in a window.
AdapterRecord WithTypes(std::vector<std::pair<DeviceType, bool>> types, bool disable_hw) {
  AdapterRecord a;
  for (auto [t, windowed] : types) {
    DeviceTypeRecord r;
    r.type = t;
    r.windowed_capable = windowed;
    a.device_types.push_back(r);
  }
  a.disable_hardware = disable_hw;
  return a;
}

TEST(DeviceTypeChoice, FullScreenAndWindowed) {
  using enum DeviceType;
  const struct {
    const char* name;
    AdapterRecord adapter;
    bool allow_ref;
    int full_screen, windowed;
  } cases[] = {
      {"HAL then SW", WithTypes({{Hal, true}, {Sw, true}}, false), false, 0, 0},
      {"hardware disabled", WithTypes({{Hal, true}, {Sw, true}}, true), false, 1, 1},
      {"last SW", WithTypes({{Sw, true}, {Sw, true}}, false), false, 1, 1},
      {"no SW, REF not allowed", WithTypes({{Hal, true}, {Ref, true}}, true), false, -1, -1},
      {"REF when allowed", WithTypes({{Hal, true}, {Ref, true}}, true), true, 1, 1},
      {"HAL not windowed-capable", WithTypes({{Hal, false}, {Sw, true}}, false), false, 0, 1},
      {"nothing windowed", WithTypes({{Hal, false}}, false), false, 0, -1},
      {"no types", WithTypes({}, false), true, -1, -1},
  };
  // Both choosers run on the same record, and they differ only where a type cannot run in a
  // window. For a HAL that cannot, followed by SW, full screen gives 0 while windowed moves on to
  // 1. Disabling hardware skips the HAL in both, and REF is considered only when allowed.
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFullScreenDeviceType(c.adapter, c.allow_ref), c.full_screen) << c.name;
    EXPECT_EQ(ChooseWindowedDeviceType(c.adapter, c.allow_ref), c.windowed) << c.name;
  }
}

TEST(FullScreenMode, Choice) {
  using enum DeviceType;
  // The expected values are indexes into this table. 1920x1080 appears in three formats at 4, 5
  // and 6, so the desktop-size cases show which format is preferred: X8R8G8B8 at 5.
  const std::vector<ModeEntry> modes = {
      M(640, 400, Format::R5G6B5),    M(640, 480, Format::X8R8G8B8),  M(640, 480, Format::R5G6B5),
      M(800, 600, Format::X8R8G8B8),  M(1920, 1080, Format::R5G6B5),  M(1920, 1080, Format::X8R8G8B8),
      M(1920, 1080, Format::A8R8G8B8)};
  const struct {
    const char* name;
    DeviceType type;
    std::vector<ModeEntry> modes;
    DisplayMode requested;
    std::uint32_t dw, dh;
    std::uint16_t expected;
  } cases[] = {
      {"requested mode listed", Hal, modes, {800, 600, Format::X8R8G8B8}, 1920, 1080, 3},
      {"requested format not listed", Hal, modes, {800, 600, Format::R5G6B5}, 1920, 1080, 5},
      {"desktop size, 32-bit preferred", Hal, modes, {}, 1920, 1080, 5},
      {"desktop size only 16-bit", Hal, {M(640, 480, Format::X8R8G8B8), M(1024, 768, Format::R5G6B5)}, {}, 1024, 768, 1},
      {"desktop size not listed", Hal, modes, {}, 1280, 1024, 0},
      {"software: lowest height not 400, 16-bit", Sw, modes, {}, 1920, 1080, 2},
      {"software: only height 400", Sw, {M(640, 400, Format::X8R8G8B8)}, {}, 1920, 1080, 0},
      {"software: 4-4-4-4 counts as 16-bit", Sw, {M(800, 600, Format::X8R8G8B8), M(800, 600, Format::X4R4G4B4)}, {}, 0, 0, 1},
      {"empty table", Hal, {}, {}, 1920, 1080, kNoMode},
  };
  // A requested mode counts only if size and format both match: 800x600 in R5G6B5 is not listed,
  // so the desktop size decides and gives 5. An unlisted desktop size such as 1280x1024 falls back
  // to entry 0. Software ignores the desktop size and takes the lowest height other than 400, here
  // 480, preferring 16-bit, which gives 2.
  for (const auto& c : cases)
    EXPECT_EQ(ChooseFullScreenMode(TypeWith(c.type, c.modes), c.requested, c.dw, c.dh), c.expected) << c.name;
}

TEST(StepDownMode, Choice) {
  // From a 32-bit mode the first choice is a 16-bit mode of the same size. Otherwise a strictly
  // smaller area is needed: 800x600 and 600x800 both have 480000 pixels, so neither is a step down
  // from the other.
  const struct {
    const char* name;
    std::vector<ModeEntry> modes;
    std::uint16_t from;
    bool ok;
    std::uint16_t to;
  } cases[] = {
      {"32-bit to 16-bit at the same size",
       {M(640, 480, Format::X8R8G8B8), M(1024, 768, Format::R5G6B5), M(1024, 768, Format::X8R8G8B8)}, 2, true, 1},
      {"16-bit to the largest smaller area",
       {M(640, 480, Format::X8R8G8B8), M(800, 600, Format::X8R8G8B8), M(1024, 768, Format::R5G6B5)}, 2, true, 1},
      {"A8R8G8B8 is 32-bit too", {M(640, 480, Format::R5G6B5), M(800, 600, Format::X1R5G5B5), M(800, 600, Format::A8R8G8B8)}, 2, true, 1},
      // A 32-bit mode replaces a 16-bit candidate even at a smaller area.
      {"32-bit replaces a 16-bit candidate",
       {M(800, 600, Format::R5G6B5), M(640, 480, Format::X8R8G8B8), M(1024, 768, Format::R5G6B5)}, 2, true, 1},
      {"nothing smaller", {M(640, 480, Format::R5G6B5), M(640, 480, Format::X8R8G8B8)}, 0, false, 0},
      {"same area is not smaller", {M(800, 600, Format::R5G6B5), M(600, 800, Format::R5G6B5)}, 0, false, 0},
      {"no mode in use", {M(640, 480, Format::R5G6B5)}, kNoMode, false, kNoMode},
  };
  for (const auto& c : cases) {
    DeviceTypeRecord t = TypeWith(DeviceType::Hal, c.modes, c.from);
    EXPECT_EQ(StepDownMode(t), c.ok) << c.name;
    // A failed step must leave mode_in_use as it was, so the caller still has a valid mode.
    EXPECT_EQ(t.mode_in_use, c.ok ? c.to : c.from) << c.name;
  }
}

TEST(StepDownMode, WalksDownToTheSmallestMode) {
  DeviceTypeRecord t = TypeWith(DeviceType::Hal,
                                {M(640, 480, Format::R5G6B5), M(640, 480, Format::X8R8G8B8), M(800, 600, Format::R5G6B5),
                                 M(800, 600, Format::X8R8G8B8), M(1024, 768, Format::X8R8G8B8)},
                                4);
  // From 4 there is no 16-bit mode of the same size, so the step goes to 800x600 in 32-bit at 3,
  // then to its 16-bit twin at 2, then to 640x480 at 1 and 0. The loop ends only because the step
  // finally returns false.
  std::vector<std::uint16_t> path;
  while (StepDownMode(t)) path.push_back(t.mode_in_use);
  EXPECT_EQ(path, (std::vector<std::uint16_t>{3, 2, 1, 0}));
}

TEST(WindowedFormats, DesktopFirst) {
  // The desktop format is put in front of a fixed list and not removed from it, so R5G6B5 appears
  // at both ends.
  EXPECT_EQ(WindowedBackBufferFormats(Format::R5G6B5),
            (std::vector<Format>{Format::R5G6B5, Format::A8R8G8B8, Format::X8R8G8B8, Format::A1R5G5B5, Format::R5G6B5}));
}

TEST(DeviceLabel, NamesTypeAndVertexProcessing) {
  using namespace behavior;
  using enum DeviceType;
  // Only HAL labels carry the card name. SW and REF call hardware, pure and mixed processing
  // simulated, but plain software processing keeps its usual text. The multithreaded flag does not
  // show in the label.
  const struct {
    DeviceType type;
    std::uint32_t b;
    const wchar_t* expected;
  } cases[] = {
      {Hal, kPureDevice | kHardwareVp, L"HAL (pure hw vp): Card"},
      {Hal, kHardwareVp, L"HAL (hw vp): Card"},
      {Hal, kMixedVp, L"HAL (mixed vp): Card"},
      {Hal, kSoftwareVp | kMultithreaded, L"HAL (sw vp): Card"},
      {Sw, kHardwareVp, L"SW (simulated hw vp)"},
      {Ref, kPureDevice | kHardwareVp, L"REF (simulated pure hw vp)"},
      {Sw, kMixedVp, L"SW (simulated mixed vp)"},
      {Sw, kSoftwareVp, L"SW (sw vp)"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceLabel(c.type, c.b, L"Card"), c.expected);
}

}  // namespace
}  // namespace host
