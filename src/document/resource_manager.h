#pragma once
// DS_DocResManager: the media store of a scene document, its last record.
//
// This file holds the stored record and the tables it is read into. Record,
// after the class header (version v; documents are written at 3):
//   RawImages       entry count; per entry: key name, key stamp, file count,
//                   that many library files
//   FrameDurations  entry count; per entry: key name, key stamp, value
//                   count, that many floats
//   RawModels       only when v is not 1; the form of RawImages
//   GuidFiles       only when v is neither 1 nor 2; entry count; per entry:
//                   GUID text ("{8-4-4-4-12}"), name, flag byte, data block
// Tables are ordered maps; a key that occurs twice keeps its last entry, and
// writing walks the maps in key order (the canonical form).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/file_link.h"
#include "document/item.h"

// A GUID-keyed stored file (generated textures of the authoring tool).
struct GuidFile {
  std::u16string guid;  // registry form, as stored
  std::u16string name;
  std::uint8_t flag = 0;
  EmbeddedFile file;
};

class DS_DocResManager : public DS_IOF_Item {
 public:
  static constexpr std::int32_t kCurrentVersion = 3;

  DS_DocResManager();
  ~DS_DocResManager() override;
  DS_DocResManager(const DS_DocResManager&) = delete;
  DS_DocResManager& operator=(const DS_DocResManager&) = delete;

  void Transfer(FieldIO& io) override;

  ClassHeader header_{u"DS_DocResManager", kCurrentVersion};
  std::map<ResourceKey, std::vector<LibraryFile>> RawImages;
  std::map<ResourceKey, std::vector<float>> FrameDurations;
  std::map<ResourceKey, std::vector<LibraryFile>> RawModels;
  std::map<std::u16string, GuidFile> GuidFiles;  // by GUID text
};

// The process-wide resource manager in use (null when none). A manager that
// is destroyed while current clears it.
DS_DocResManager*& CurrentResourceManager();
