/*
 * Reads and writes a whole scene document through TransferSceneDocument, so both directions share
 * one field order. Loading is reading followed by CreateMedia. The root's factory has to be set
 * before the first read, or CreateSlideShow throws.
 */
#include "document/scene_document.h"

namespace {
SlideShowFactory& RootFactory() {
  static SlideShowFactory factory = nullptr;
  return factory;
}
}  // namespace

bool SetSlideShowFactory(SlideShowFactory factory) {
  RootFactory() = factory;
  return true;
}

std::unique_ptr<DS_IOF_Item> CreateSlideShow() {
  if (RootFactory() == nullptr) throw DocumentError(0, "no slide show class is linked into this program");
  return RootFactory()();
}

void TransferSceneDocument(FieldIO& io, SceneDocument& document) {
  io.String("header", document.header);
  if (io.Reading()) {
    // Both objects are dereferenced below, so reading must create them first. When writing, the
    // caller's document must already hold both.
    document.root = CreateSlideShow();
    document.resources = std::make_unique<DS_DocResManager>();
  }
  io.Nested("root", *document.root);
  io.Nested("resources", *document.resources);
}

SceneDocument ReadSceneDocument(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw DocumentError(0, "the document is empty");
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  FieldReader reader(archive);
  SceneDocument document;
  TransferSceneDocument(reader, document);
  return document;
}

SceneDocument LoadSceneDocument(std::span<const std::uint8_t> bytes, MediaTiming timing) {
  SceneDocument document = ReadSceneDocument(bytes);
  document.resources->CreateMedia(timing);
  return document;
}

std::vector<std::uint8_t> WriteSceneDocument(SceneDocument& document) {
  DS_IOF_W archive;
  FieldWriter writer(archive);
  // CreateMedia empties RawImages and GuidFiles, so a document it has run on is written with no
  // entries in those tables.
  TransferSceneDocument(writer, document);
  return archive.Take();
}
