// The slide show on the recording device: the capture chain, the timeline,
// the order in which objects move and draw, and when slides are prepared.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/resource_manager.h"
#include "gfx/recording/recording_device.h"
#include "layers/layer_fixture.h"
#include "scene/slide_show.h"

namespace {

using gfx::RecordingDevice;

// A runtime object that writes what happens to it into a shared trace.
class TraceObject : public DS_ABObj {
 public:
  TraceObject(std::string name, bool needs_copy, std::vector<std::string>* trace, RecordingDevice* device)
      : DS_ABObj(nullptr), name_(std::move(name)), needs_copy_(needs_copy), trace_(trace), device_(device) {}
  void Move(float) override { trace_->push_back("move " + name_); }
  bool NeedsBackgroundCopy() const override { return needs_copy_; }
  void Render(DS_2D_Light& layer) override {
    trace_->push_back("draw " + name_ + " over " + RecordingDevice::NameOf(layer.BackgroundCopyTexture().Get()) +
                      " into " + RecordingDevice::NameOf(device_->CurrentRenderTarget()));
  }

 private:
  std::string name_;
  bool needs_copy_;
  std::vector<std::string>* trace_;
  RecordingDevice* device_;
};

TEST_F(LayerTest, ObjectsMoveInListOrderAndDrawLastToFirstThroughTheCaptureChain) {
  auto slide = std::make_unique<DS_SlideContainer>();
  slide->layer = Layer(1024, 768);
  std::vector<std::string> trace;
  slide->objects.push_back(std::make_unique<TraceObject>("A", true, &trace, device_.Get()));
  slide->objects.push_back(std::make_unique<TraceObject>("B", false, &trace, device_.Get()));
  slide->objects.push_back(std::make_unique<TraceObject>("C", true, &trace, device_.Get()));
  DS_SlideShow_Light show;
  show.slides.push_back(std::move(slide));
  show.Move(0);
  show.Draw();
  // The two capture targets were made after the picture (tex1): tex2, tex3.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "move A", "move B", "move C",
                       "draw C over tex2 into tex3/0",  // the picture alone, drawing on into the other target
                       "draw B over tex1 into tex3/0",  // the plain picture
                       "draw A over tex3 into backbuffer",   // everything so far; the capture ends
                   }));
}

TEST_F(LayerTest, SlidesWithoutLayersAndShowsWithoutSlidesDrawNothing) {
  DS_SlideShow_Light empty;
  empty.Move(0);
  empty.Draw();
  EXPECT_EQ(empty.currentSlide, nullptr);

  DS_SlideShow_Light show;
  show.slides.push_back(nullptr);  // a slide that could not be read
  show.slides.push_back(std::make_unique<DS_SlideContainer>());
  show.slides.back()->PrepareSlide();
  device_->ClearLog();
  show.Move(0);
  show.Move(30);
  show.Draw();
  EXPECT_EQ(show.currentSlide, show.slides[1].get());
  show.ReleaseVolatileResources();
  show.SetStretchAll(true);
}

// The fade quad's alpha of the first vertex.
int FadeAlpha(DS_SlideShow_Light& show) {
  DX_V::RhwC* v = show.fadeQuad.Lock();
  if (!v) return -1;
  const int a = int(v[0].color >> 24);
  show.fadeQuad.Unlock();
  return a;
}

std::unique_ptr<DS_SlideContainer> Slide(std::uint32_t fade_in, std::uint32_t hold, std::uint32_t fade_out) {
  auto s = std::make_unique<DS_SlideContainer>();
  s->fadeIn.value = fade_in, s->hold.value = hold, s->fadeOut.value = fade_out;
  return s;
}

TEST_F(LayerTest, TimelineFadesThroughBlackAndRepeats) {
  struct Step {
    float time;
    int slide;
    int alpha;
  };
  struct Case {
    const char* what;
    std::vector<std::unique_ptr<DS_SlideContainer>> (*slides)();
    std::vector<Step> steps;
  } cases[] = {
      {"two slides of 1/10/1",
       [] {
         std::vector<std::unique_ptr<DS_SlideContainer>> v;
         v.push_back(Slide(1, 10, 1));
         v.push_back(Slide(1, 10, 1));
         return v;
       },
       {{100, 0, 0},        // fully visible from the first frame
        {109.9f, 0, 0},     // holding
        {110.5f, 0, 127},   // fading out during the 11th second
        {111.01f, 1, 255},  // the next slide starts dark
        {111.51f, 1, 127},
        {112.01f, 1, 0},
        {122.51f, 1, 127},
        {123.02f, 0, 255}}},  // slide 1 returns 23 s after the first frame
      {"fade-out 0 switches without fading",
       [] {
         std::vector<std::unique_ptr<DS_SlideContainer>> v;
         v.push_back(Slide(1, 2, 0));
         v.push_back(Slide(1, 2, 0));
         return v;
       },
       {{0, 0, 0}, {1.9f, 0, 0}, {2.1f, 1, 255}, {3.1f, 1, 0}, {5.05f, 1, 0}, {5.15f, 0, 255}}},
      {"one slide never fades",
       [] {
         std::vector<std::unique_ptr<DS_SlideContainer>> v;
         v.push_back(Slide(1, 1, 1));
         return v;
       },
       {{0, 0, 0}, {2.5f, 0, 0}, {100, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_SlideShow_Light show;
    show.slides = c.slides();
    for (const Step& s : c.steps) {
      show.Move(s.time);
      EXPECT_EQ(show.currentSlide, show.slides[std::size_t(s.slide)].get()) << s.time;
      EXPECT_EQ(FadeAlpha(show), s.alpha) << s.time;
    }
  }
}

// A constructor that notes each preparation of its slide, or fails it.
class NotingConstructor : public DS_ABObj_Constructor {
 public:
  NotingConstructor(std::vector<int>* prepared, int slide, bool fails)
      : prepared_(prepared), slide_(slide), fails_(fails) {}
  std::unique_ptr<DS_ABObj> CreateObject() override {
    if (fails_) throw std::bad_alloc();
    prepared_->push_back(slide_);
    return nullptr;
  }

 private:
  std::vector<int>* prepared_;
  int slide_;
  bool fails_;
};

// Slides of a second's fade-in, hold and fade-out (the show switches every
// 3 s), each with a layer and a constructor that notes its preparation; the
// slides named in `failing` fail theirs.
void AddNotedSlides(DS_SlideShow_Light& show, int count, std::vector<int>* prepared, std::vector<int> failing = {}) {
  for (int i = 0; i < count; ++i) {
    show.slides.push_back(Slide(1, 1, 1));
    show.slides.back()->layer = std::make_unique<DS_2D_Light>();
    const bool fails = std::find(failing.begin(), failing.end(), i) != failing.end();
    show.slides.back()->constructors.push_back(std::make_unique<NotingConstructor>(prepared, i, fails));
  }
}

TEST_F(LayerTest, WaitingSlidesArePreparedInShowOrderAndAtTheLatestWhenShown) {
  std::vector<int> prepared;
  DS_SlideShow_Light show;
  AddNotedSlides(show, 4, &prepared);
  show.PrepareFirstSlide();
  show.SetStretchAll(false);
  EXPECT_EQ(prepared, (std::vector<int>{0}));
  show.Move(0);
  EXPECT_EQ(prepared, (std::vector<int>{0}));
  // The show reaches slide 1 before anyone prepared it: it is prepared then,
  // and it gets the stretch setting given before.
  show.Move(3.1f);
  EXPECT_EQ(show.currentSlide, show.slides[1].get());
  EXPECT_EQ(prepared, (std::vector<int>{0, 1}));
  EXPECT_FALSE(show.slides[1]->layer->stretch);
  EXPECT_EQ(show.slides[1]->layer->layoutWidth, 1920);
  // The others one at a time, in the order the show reaches them, each once;
  // the shown slide keeps the screen's mapping and camera it laid out.
  const core::UnitScreen shown = screen_;
  EXPECT_EQ(shown.mapping.scaleX, 1.0f);
  EXPECT_TRUE(show.PrepareWaitingSlide());
  EXPECT_EQ(prepared, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(screen_.mapping.scaleX, shown.mapping.scaleX);
  EXPECT_FLOAT_EQ(screen_.camera.projection(0, 0), shown.camera.projection(0, 0));
  EXPECT_TRUE(show.PrepareWaitingSlide());
  EXPECT_FALSE(show.PrepareWaitingSlide());
  EXPECT_EQ(prepared, (std::vector<int>{0, 1, 2, 3}));
  for (const auto& slide : show.slides) {
    EXPECT_TRUE(slide->constructors.empty());
    EXPECT_FALSE(slide->layer->stretch);
  }
  show.Move(6.2f);
  show.Move(9.3f);
  show.Move(12.4f);
  EXPECT_EQ(show.currentSlide, show.slides[0].get());
  EXPECT_EQ(prepared, (std::vector<int>{0, 1, 2, 3}));
}

// A constructor that notes the view width its object is made for.
class ViewNotingConstructor : public DS_ABObj_Constructor {
 public:
  explicit ViewNotingConstructor(std::vector<float>* widths) : widths_(widths) {}
  std::unique_ptr<DS_ABObj> CreateObject() override {
    widths_->push_back(DS_ViewObjCtrl::ViewWidth());
    return nullptr;
  }

 private:
  std::vector<float>* widths_;
};

TEST_F(LayerTest, ObjectsAreMadeForTheirOwnSlidesPictureWhileTheShownSlideKeepsTheScreen) {
  DS_DocResManager manager;
  core::SceneContext context = core::CurrentScene();
  context.resources = &manager;
  const core::ScopedSceneContext scene(context);
  std::vector<float> widths;
  DS_SlideShow_Light show;
  for (int width : {1000, 1500}) {
    const ResourceKey key(u"C:\\pics\\slide.png", width);
    TextureRef picture;
    picture.texture = Picture(2048, 1024);
    picture.width = static_cast<std::uint32_t>(width), picture.height = 750;
    picture.aspect = 750.0f / static_cast<float>(width);
    manager.ImageSets[key].Add(picture);
    show.slides.push_back(Slide(1, 1, 1));
    show.slides.back()->layer = std::make_unique<DS_2D_Light>();
    show.slides.back()->layer->image.key = key;
    show.slides.back()->constructors.push_back(std::make_unique<ViewNotingConstructor>(&widths));
  }
  show.PrepareFirstSlide();
  show.Move(0);
  EXPECT_EQ(screen_.mapping.imageWidth, 1000);
  const core::UnitScreen shown = screen_;
  EXPECT_TRUE(show.PrepareWaitingSlide());
  EXPECT_EQ(widths, (std::vector<float>{1000, 1500}));
  EXPECT_EQ(screen_.mapping.imageWidth, 1000);
  EXPECT_EQ(screen_.mapping.scaleX, shown.mapping.scaleX);
  EXPECT_FLOAT_EQ(screen_.camera.imageWorld(0, 0), shown.camera.imageWorld(0, 0));
}

TEST_F(LayerTest, ASlideThatFailsItsPreparationIsLeftOutAndTheShowGoesOnWithTheOthers) {
  // Failing at the opening, the next slide that can be prepared opens the
  // show; when none can, the document is as good as missing.
  {
    std::vector<int> prepared;
    DS_SlideShow_Light show;
    AddNotedSlides(show, 3, &prepared, {0});
    show.PrepareFirstSlide();
    EXPECT_EQ(show.slides[0], nullptr);
    EXPECT_EQ(show.OpeningSlide(), show.slides[1].get());
    show.Move(0);
    EXPECT_EQ(show.currentSlide, show.slides[1].get());
    EXPECT_EQ(prepared, (std::vector<int>{1}));
  }
  for (const int count : {1, 3}) {
    SCOPED_TRACE(testing::Message() << count << " slides, all failing");
    std::vector<int> prepared;
    DS_SlideShow_Light show;
    AddNotedSlides(show, count, &prepared, {0, 1, 2});
    EXPECT_THROW(show.PrepareFirstSlide(), DocumentError);
  }
  {
    // A document without slides (the host's smallest one) plays black.
    DS_SlideShow_Light show;
    EXPECT_NO_THROW(show.PrepareFirstSlide());
    show.Move(0);
    EXPECT_EQ(show.currentSlide, nullptr);
  }
  // Later, whether prepared on the spot or ahead of its turn, a failing
  // slide is dropped and the show goes on with the others.
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "prepared ahead" : "prepared when shown");
    std::vector<int> prepared;
    DS_SlideShow_Light show;
    AddNotedSlides(show, 3, &prepared, {1});
    show.PrepareFirstSlide();
    show.Move(0);
    if (ahead) {
      EXPECT_TRUE(show.PrepareWaitingSlide());
      EXPECT_EQ(show.slides[1], nullptr);
    }
    show.Move(3.1f);
    EXPECT_EQ(show.currentSlide, show.slides[2].get());
    EXPECT_EQ(show.slides[1], nullptr);
    EXPECT_FALSE(show.PrepareWaitingSlide());
    show.Move(6.2f);
    EXPECT_EQ(show.currentSlide, show.slides[0].get());
    EXPECT_EQ(prepared, (std::vector<int>{0, 2}));
  }
}

// Slides of 1 s fade-in, hold and fade-out: the first one's fade-out runs
// from 1 s to 2 s after the first frame (time 0).
TEST_F(LayerTest, AShowLeftWithOneSlideHoldsItWithoutFadingOrResettingIt) {
  struct Step {
    float time;
    bool prepare_waiting;  // a waiting slide is prepared before this step
    int alpha;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"the other slide fails while the first holds: it never fades",
       {{0, false, 0}, {0.5f, true, 0}, {1.5f, false, 0}, {2.5f, false, 0}, {3.5f, false, 0}, {100, false, 0}}},
      {"the other slide fails half way through the fade-out: the fade turns back",
       {{0, false, 0}, {1.5f, false, 127}, {1.5f, true, 127}, {1.75f, false, 63}, {2.01f, false, 0},
        {2.5f, false, 0}, {100, false, 0}}},
      {"the other slide fails when its turn comes: the first fades in again once",
       {{0, false, 0}, {1.5f, false, 127}, {2.1f, false, 255}, {2.6f, false, 127}, {3.11f, false, 0},
        {5.5f, false, 0}, {100, false, 0}}},
  };
  const auto resets = [&] {
    return std::count_if(device_->Log().begin(), device_->Log().end(),
                         [](const std::string& l) { return l.find("CreateTexture(1920, 1080, 1, RenderTarget") == 0; }) /
           2;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> prepared;
    DS_SlideShow_Light show;
    AddNotedSlides(show, 2, &prepared, {1});
    show.PrepareFirstSlide();
    device_->ClearLog();
    for (const Step& step : c.steps) {
      if (step.prepare_waiting) {
        EXPECT_TRUE(show.PrepareWaitingSlide());
      }
      show.Move(step.time);
      EXPECT_EQ(show.currentSlide, show.slides[0].get()) << step.time;
      EXPECT_EQ(FadeAlpha(show), step.alpha) << step.time;
    }
    EXPECT_EQ(show.slides[1], nullptr);
    EXPECT_EQ(resets(), 1) << "only when the slide was first shown";
  }
}

TEST_F(LayerTest, FadeQuadCoversTheBackBufferOverEverythingAndIsDrawnOnlyWhileDark) {
  DS_SlideShow_Light show;
  show.slides.push_back(Slide(1, 10, 1));
  show.slides.push_back(Slide(1, 10, 1));
  for (auto& slide : show.slides) slide->layer = Layer(1024, 768);
  const auto draws = [&] {
    device_->ClearLog();
    show.Draw();
    return std::count_if(device_->Log().begin(), device_->Log().end(),
                         [](const std::string& call) { return call.rfind("Draw", 0) == 0; });
  };
  const auto states_left = [&] {
    EXPECT_EQ(device_->RenderStateValue(gfx::RenderState::AlphaBlendEnable), gfx::kTrue);
    EXPECT_EQ(device_->StageStateValue(0, gfx::TextureStageState::AlphaArg1), gfx::TextureArg::Texture);
  };

  // Fully visible: the transparent quad would change no pixel and is not
  // drawn, but the layer leaves the same states as when it is.
  show.Move(0);
  const auto clear_draws = draws();
  states_left();

  // Fading out: the quad is the last thing drawn, blended.
  show.Move(10.5f);
  EXPECT_EQ(draws(), clear_draws + 1);
  ASSERT_GE(device_->Log().size(), 3u);
  EXPECT_EQ(device_->Log()[device_->Log().size() - 3], "DrawPrimitive(TriangleStrip, 0, 2)");
  states_left();
  DX_V::RhwC* v = show.fadeQuad.Lock();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[2].x, 1920.0f);
  EXPECT_EQ(v[2].y, 1080.0f);
  EXPECT_EQ(v[0].color, 0x7F000000u);
  show.fadeQuad.Unlock();

  // The next slide faded in: no longer drawn.
  show.Move(11.5f);
  show.Move(12.5f);
  EXPECT_EQ(show.currentSlide, show.slides[1].get());
  EXPECT_EQ(draws(), clear_draws);
}

TEST_F(LayerTest, FadeQuadIsRewrittenOnlyWhenItsAlphaChanges) {
  // Each write locks the quad's buffer, which makes Wine's Direct3D wait for
  // the frames in flight; a holding slide keeps the same alpha.
  DS_SlideShow_Light show;
  show.slides.push_back(Slide(1, 10, 1));
  show.slides.push_back(Slide(1, 10, 1));
  show.Move(0);
  const std::string lock = RecordingDevice::NameOf(show.fadeQuad.vertexBuffer.Get()) + ".Lock(";
  struct Step {
    float time;
    int alpha;
    bool rewritten;
  } steps[] = {
      {1, 0, false},        {5, 0, false},     {9.9f, 0, false},  // holding
      {10.5f, 127, true},   {10.501f, 127, false},                // fading, the same step of alpha
      {10.75f, 191, true},  {11.01f, 255, true},                  // the next slide starts dark
      {11.51f, 127, true},  {12.5f, 0, true},  {13, 0, false},
  };
  for (const Step& step : steps) {
    device_->ClearLog();
    show.Move(step.time);
    const auto locks = std::count_if(device_->Log().begin(), device_->Log().end(),
                                     [&](const std::string& call) { return call.rfind(lock, 0) == 0; });
    EXPECT_EQ(locks, step.rewritten ? 1 : 0) << step.time;
    EXPECT_EQ(show.fadeQuad.primitiveCount, step.alpha == 0 ? 0u : 2u) << step.time;
    EXPECT_EQ(FadeAlpha(show), step.alpha) << step.time;
  }
}

}  // namespace
