#pragma once
// The scene document as a whole: a header string, the root slide show, the
// resource manager (in that order, nothing after it is read).
//
// The root's class lives in layers/ and is not known here: its file hands
// the loader a factory from a static initialiser:
//   static const bool registered = SetSlideShowFactory(
//       [] { return std::unique_ptr<DS_IOF_Item>(new DS_SlideShow_Light); });
// The root's and the manager's class headers are read and not checked: a
// DS_SlideShow_Light and a DS_DocResManager are created whatever they say.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/field_io.h"
#include "document/item.h"
#include "document/resource_manager.h"

struct SceneDocument {
  std::u16string header = u"QTZ v 4.0.0";   // neither checked nor used
  std::unique_ptr<DS_IOF_Item> root;         // a DS_SlideShow_Light
  std::unique_ptr<DS_DocResManager> resources;
};

using SlideShowFactory = std::unique_ptr<DS_IOF_Item> (*)();

// Sets the factory of the root class; returns true (for static initialisers).
bool SetSlideShowFactory(SlideShowFactory factory);
// A default-constructed root; throws DocumentError when no root class is
// linked into the program.
std::unique_ptr<DS_IOF_Item> CreateSlideShow();

// Header string, root, resource manager: the one description of the
// document's top level, for every FieldIO. Reading creates root and manager.
void TransferSceneDocument(FieldIO& io, SceneDocument& document);

// Reads a document's records from memory, as stored (tools and record
// tests). Throws DocumentError (code 0x8200000B) for an empty, truncated or
// malformed document.
SceneDocument ReadSceneDocument(std::span<const std::uint8_t> bytes);

// Loads a document to play it: ReadSceneDocument, then the resource manager
// makes its media with the scene context's device and module resources
// (DS_DocResManager::CreateMedia, at the given time). Whoever plays it puts
// the manager in the scene context.
SceneDocument LoadSceneDocument(std::span<const std::uint8_t> bytes, MediaTiming timing = MediaTiming::AtOnce);

// Writes a document; the mirror of ReadSceneDocument.
std::vector<std::uint8_t> WriteSceneDocument(SceneDocument& document);
