#include "document/item.h"

DS_IOF_Item::~DS_IOF_Item() = default;

bool DS_IOF_Item::WriteTo(DS_IOF_Virtual& ar) {
  FieldWriter writer(ar);
  Transfer(writer);
  return true;
}
