#pragma once
// Small stored classes for the document tests. They follow the conventions of
// the scene classes (a ClassHeader per level, most-derived level first) and
// borrow the stored class names of the real ones. They have registries of
// their own, so they work beside the real classes where a program links
// those too.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/file_link.h"
#include "document/item.h"
#include "document/registry.h"

// A four-level chain like the butterfly constructor's.
class StandInObjConstructor : public DS_IOF_Item {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, abobj_header_);
    io.String("display_name_", display_name_);
  }
  ClassHeader abobj_header_{u"DS_ABObj_Constructor", 1};
  std::u16string display_name_ = u"Object";
};

class StandInViewCtrl : public StandInObjConstructor {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, view_header_);
    io.Int32("count_", count_);
    if (view_header_.version > 1) io.Float("scale_", scale_);
    StandInObjConstructor::Transfer(io);
  }
  ClassHeader view_header_{u"DS_ViewObjCtrl", 2};
  std::int32_t count_ = 10;
  float scale_ = 1.0f;
};

class StandIn3DCtrl : public StandInViewCtrl {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, ctrl_header_);
    mesh_.Transfer(io, "mesh_");
    StandInViewCtrl::Transfer(io);
  }
  ClassHeader ctrl_header_{u"DS_3D_Obj_Ctrl", 1};
  DS_MeshFile mesh_{ResourceKey::FromLibrary(u"shared_assets.dll", 68)};
};

class StandInButterfly : public StandIn3DCtrl {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, butterfly_header_);
    io.ULong("color_", color_);
    StandIn3DCtrl::Transfer(io);
  }
  ClassHeader butterfly_header_{u"DS_ButterflyConstructor", 2};
  std::uint32_t color_ = 0x00FFFFFF;
};

ClassRegistry<StandInObjConstructor>& StandInConstructors();

class StandInLight : public DS_IOF_Item {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, header_);
    if (header_.version > 1) image_.Transfer(io, "image_");
  }
  ClassHeader header_{u"DS_2D_Light", 2};
  DS_ImageFileLink image_;
};

class StandInFlameLight : public StandInLight {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, flame_header_);
    io.Byte("enabled_", enabled_);
    StandInLight::Transfer(io);
  }
  ClassHeader flame_header_{u"DS_FlameLight", 1};
  std::uint8_t enabled_ = 1;
};

ClassRegistry<StandInLight>& StandInLights();

class StandInSlide : public DS_IOF_Item {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, header_);
    io.Float("duration_", duration_);
    Object(io, "light_", light_, StandInLights());
    Array(io, "constructors_", constructors_, kMinObjectBytes,
          [&](std::unique_ptr<StandInObjConstructor>& c) { Object(io, "", c, StandInConstructors()); });
  }
  ClassHeader header_{u"DS_SlideContainer", 1};
  float duration_ = 10.0f;
  std::unique_ptr<StandInLight> light_;
  std::vector<std::unique_ptr<StandInObjConstructor>> constructors_;
};

ClassRegistry<StandInSlide>& StandInSlides();

class StandInSlideShow : public DS_IOF_Item {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, header_);
    Array(io, "slides_", slides_, kMinObjectBytes,
          [&](std::unique_ptr<StandInSlide>& s) { Object(io, "", s, StandInSlides()); });
  }
  ClassHeader header_{u"DS_SlideShow_Light", 1};
  std::vector<std::unique_ptr<StandInSlide>> slides_;
};

// Registers the stand-ins and makes StandInSlideShow the root class
// (idempotent).
void RegisterStandIns();
