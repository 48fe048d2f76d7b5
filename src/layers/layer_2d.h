#pragma once
// The 2D layer base: every slide has one layer that draws the background
// picture and serves the slide's objects as their drawing service. This file
// holds its stored part; the specialised layers derive from it.

#include <cstdint>

#include "document/file_link.h"
#include "document/item.h"
#include "document/registry.h"

// Base of the things that draw; stores nothing of its own.
class DS_ABRender : public DS_IOF_Item {};

class DS_2D_Light : public DS_ABRender {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_2D_Light();
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;
  ~DS_2D_Light() override;

  // The DS_2D_Light level: header, then (version 2 and later) the image
  // link. Version 1 keeps the constructed link.
  void Transfer(FieldIO& io) override;

  ClassHeader layerHeader{u"DS_2D_Light", kCurrentVersion};
  // The background picture; by default resource 5 of the shared library.
  DS_ImageFileLink image{ResourceKey::FromLibrary(u"shared_assets.dll", 5)};

  // Picture information, filled when the picture is loaded.
  int imageWidth = 0;
  int imageHeight = 0;
  float imageAspect = 1.0f;  // height / width
  bool stretch = false;
  int layoutWidth = 0;
  int layoutHeight = 0;
};

// The registry of 2D layers.
ClassRegistry<DS_2D_Light>& LightRegistry();
