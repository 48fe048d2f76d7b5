#pragma once
// The glass ball layer: the composed slide shown inside a glass ball.

#include <cstdint>
#include <vector>

#include "core/math.h"
#include "document/file_link.h"
#include "gfx/ref.h"
#include "layers/layer_2d.h"
#include "layers/simple_mesh.h"
#include "lights/bump_stage.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_GlassBallLight : public DS_2D_Light {
 public:
  static constexpr std::uint32_t kBumpSide = 256;
  static constexpr std::uint32_t kMaskSide = 1024;
  static constexpr std::uint32_t kGradientSide = 256;

  // The layer clock that every glass-ball layer of the process shares; it
  // starts at the first Move of any of them.
  struct SharedClock {
    bool started = false;
    float value = 0;
    float lastTime = 0;
  };
  static SharedClock& Clock();

  DS_GlassBallLight();
  ~DS_GlassBallLight() override;
  void Transfer(FieldIO& io) override;

  // --- the generated textures' texels, row after row
  // Hemisphere of radius 128 over the 256 x 256 map: for each texel the
  // slopes to its right and lower neighbours as (du, dv) pairs, the edge
  // texels repeating themselves.
  static std::vector<std::int16_t> BumpTexels();
  // Opaque (0xFF) outside radius 508 of the 1024 x 1024 square, clear
  // inside.
  static std::vector<std::uint8_t> MaskTexels();
  // Row i blends the two stored colours i / 255 of the way from top to
  // bottom, each colour byte where the stored value has it; alpha opaque.
  static std::vector<std::uint32_t> GradientTexels(std::uint32_t top, std::uint32_t bottom);

  // --- placement
  // Distance, scale and bob height of the ball from the size, the lift and
  // the fitted proportion.
  void PlaceBall();
  // The camera of a pass (1: the refracted view; 0: overlays and mask) on
  // the device: world, view, projection and the flat projection of stage
  // 1's texture onto the ball.
  void BallCamera(int pass);
  // The texture transform BallCamera puts on stage 1 for a pass.
  core::Matrix BallTextureTransform(int pass) const;

  // --- life cycle and drawing
  void CreateDeviceResources() override;
  void RecreateVolatileResources() override;
  void ReleaseVolatileResources() override;
  void Move(float time) override;
  core::ScreenPlacement Layout(int width, int height) override;
  void SetStretch(bool flag) override;
  bool UsesBackgroundCopy() override { return hidden.value == 0; }
  // After the objects: the composed slide refracted in the ball over the
  // gradient (or the inner picture), then the overlays, the mask, the
  // stand and the fade bars.
  void DrawBorders() override;
  // Editor previews: the inner picture stretched over the snapshot.
  void EnterSnapshotMode(int width, int height);
  void LeaveSnapshotMode();

  ClassHeader ballHeader{u"DS_GlassBallLight", 1};
  DS_ImageFileLink overlayImage1{ResourceKey::FromLibrary(u"shared_assets.dll", 58)};
  DS_ImageFileLink overlayImage2{ResourceKey::FromLibrary(u"shared_assets.dll", 59)};
  DS_ImageFileLink standImage{ResourceKey::FromLibrary(u"shared_assets.dll", 60)};
  DS_ImageFileLink innerImage{ResourceKey::FromLibrary(u"shared_assets.dll", 5)};
  params::UINTSclaleTo<float> motionSpeed{0, 0.02f, 1.0f};  // rate of the layer clock
  params::MediaParamTB<params::tagPOINT> ballPosition;
  params::MediaParamT<std::uint32_t> ballSize{100};
  params::MediaParamT<std::uint32_t> ballLift{0};
  params::MediaParamT<std::int32_t> hidden{0};  // not stored
  params::MediaParamT<std::int32_t> showOverlay1{1};
  params::MediaParamT<std::int32_t> showOverlay2{1};
  params::MediaParamT<std::int32_t> showStand{0};
  params::MediaParamT<std::int32_t> innerMode{0};
  params::MediaParamT<std::int32_t> motion{3};  // 0 still, 1 pan left, 2 pan right, 3 bob
  params::MediaColor gradientTop{0};            // COLORREF
  params::MediaColor gradientBottom{0};
  std::uint8_t stretchInner = 0;

  // Runtime state.
  gfx::Ref<gfx::Texture> overlayTexture1;
  gfx::Ref<gfx::Texture> overlayTexture2;
  gfx::Ref<gfx::Texture> standTexture;
  gfx::Ref<gfx::Texture> innerTexture;
  int innerWidth = 0;
  int innerHeight = 0;
  float innerAspect = 1.0f;
  gfx::Ref<gfx::Texture> bumpTexture;
  gfx::Ref<gfx::Texture> maskTexture;
  gfx::Ref<gfx::Texture> gradientTexture;
  DS_SimpleMesh<DX_V::PT2> ballQuad;
  DS_SimpleMesh<DX_V::PT2> standQuad;
  DS_TexturedMesh<DX_V::RhwCT> fullScreenQuad;  // textured with the ball's picture
  DS_TexturedMesh<DX_V::RhwCT> panQuads[2];
  DS_SimpleMesh<DX_V::RhwC> fadeQuads[4];
  float bounce = 0;
  float ballDistance = 0;
  float ballScale = 0;
  float bobHeight = 0;
  // Until the first layout the ball is placed as if nothing were fitted.
  float fitX = 1.0f;
  float fitY = 1.0f;

 private:
  // The picture inside the ball: the inner picture in inner mode when there
  // is one, the gradient otherwise.
  gfx::Texture* BallPicture() const;
  bool InnerShown() const { return innerMode.value == 1 && innerTexture; }
};
