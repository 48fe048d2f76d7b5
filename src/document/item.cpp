#include "document/item.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

DS_IOF_Item::~DS_IOF_Item() = default;

bool DS_IOF_Item::WriteTo(ArchiveWriter& ar) {
  FieldWriter writer(ar);
  Transfer(writer);
  return true;
}

std::vector<std::uint8_t> StoredForm(const DS_IOF_Item& item) {
  DS_IOF_W archive;
  // Writing only reads the fields; Transfer takes them by reference because
  // the same description also reads.
  const_cast<DS_IOF_Item&>(item).WriteTo(archive);
  return archive.Take();
}

namespace {

// Reads a stored form that this process wrote through a FieldReader; read()
// does the reading. A form that does not read back (a class the registry
// does not know, a Transfer that reads other than it writes) is a fault of
// the program, not of a document.
template <class Read>
void ReadStoredForm(const std::vector<std::uint8_t>& bytes, Read&& read) {
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  FieldReader reader(archive);
  try {
    read(reader);
  } catch (const DocumentError& e) {
    throw std::logic_error(std::string("a stored form does not read back: ") + e.what());
  }
  if (buffer.cursor != bytes.size()) {
    throw std::logic_error("a stored form of " + std::to_string(bytes.size()) + " bytes reads back only " +
                           std::to_string(buffer.cursor));
  }
}

}  // namespace

void CopyStoredFields(const DS_IOF_Item& from, DS_IOF_Item& to) {
  ReadStoredForm(StoredForm(from), [&](FieldReader& reader) { to.Transfer(reader); });
  to.DeriveAfterCopy();
}

std::unique_ptr<DS_IOF_Item> CloneStored(const DS_IOF_Item& from, const ClassRegistryBase& registry) {
  std::unique_ptr<DS_IOF_Item> copy;
  ReadStoredForm(StoredForm(from), [&](FieldReader& reader) { copy = reader.ReadObject("", registry); });
  const DS_IOF_Item& made = *copy;
  if (typeid(made) != typeid(from)) {
    throw std::logic_error(std::string("the ") + registry.name() + " makes a " + typeid(made).name() +
                           " for the stored form of a " + typeid(from).name());
  }
  copy->DeriveAfterCopy();
  return copy;
}
