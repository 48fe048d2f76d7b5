/*
 * Turns a stored class name into a filled object. A registry lookup gives a factory, the factory
 * makes an empty item, and the item's own Transfer fills it from the archive; writing runs the
 * same Transfer with a FieldWriter, so one description serves both directions. Each registry is a
 * static inside its function, so it exists by the time another file's static initialiser registers
 * into it.
 */
#include "document/registry.h"

#include "document/field_io.h"

DS_IOF_Item::~DS_IOF_Item() = default;

bool DS_IOF_Item::WriteTo(DS_IOF_Virtual& ar) {
  FieldWriter writer(ar);
  Transfer(writer);
  return true;
}

std::unique_ptr<DS_IOF_Item> IOF_ItemFactory::CreateAndRead(DS_IOF_Virtual& ar, std::int32_t version,
                                                            const std::u16string& class_name) const {
  std::unique_ptr<DS_IOF_Item> item = Create();
  FieldReader reader(ar);
  // The caller already holds the class name and version, so they are handed to the reader here.
  // This has to come before Transfer, which may ask for them.
  reader.SetPendingHeader(class_name, version);
  item->Transfer(reader);
  return item;
}

const IOF_ItemFactory* ClassRegistry::Find(const std::u16string& class_name) const {
  auto it = entries_.find(class_name);
  return it == entries_.end() ? nullptr : it->second;
}

ClassRegistry& LightRegistry() {
  static ClassRegistry registry("LightRegistry");
  return registry;
}

ClassRegistry& SlideRegistry() {
  static ClassRegistry registry("SlideRegistry");
  return registry;
}

ClassRegistry& ConstructorRegistry() {
  static ClassRegistry registry("ConstructorRegistry");
  return registry;
}

bool Register(ClassRegistry& registry, const std::u16string& class_name, const IOF_ItemFactory& entry) {
  registry.Set(class_name, entry);
  return true;
}

std::unique_ptr<DS_IOF_Item> ReadObjectRecord(DS_IOF_Virtual& ar, const ClassRegistry& registry) {
  FieldReader reader(ar);
  return reader.ReadObject("", registry);
}

std::unique_ptr<DS_IOF_Item> ReadLight(DS_IOF_Virtual& ar) { return ReadObjectRecord(ar, LightRegistry()); }
std::unique_ptr<DS_IOF_Item> ReadSlide(DS_IOF_Virtual& ar) { return ReadObjectRecord(ar, SlideRegistry()); }
std::unique_ptr<DS_IOF_Item> ReadConstructor(DS_IOF_Virtual& ar) { return ReadObjectRecord(ar, ConstructorRegistry()); }
