// A stored class that only registers itself; no symbol of this file is used.

#include "document/registry.h"

namespace {

class TestSelfRegisteredConstructor : public DS_IOF_Item {
 public:
  void Transfer(FieldIO& io) override { Header(io, header_); }
  ClassHeader header_{u"TestSelfRegisteredConstructor", 1};
};

const bool registered = Register(ConstructorRegistry(), u"TestSelfRegisteredConstructor",
                                 IOF_Virtual_ReaderT<TestSelfRegisteredConstructor>::entry);

}  // namespace
