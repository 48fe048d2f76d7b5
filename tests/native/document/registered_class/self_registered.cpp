// A stored class that only registers itself; no symbol of this file is used.

#include "../stand_in_classes.h"

namespace {

class TestSelfRegisteredConstructor : public StandInObjConstructor {
 public:
  void Transfer(FieldIO& io) override {
    Header(io, header_);
    StandInObjConstructor::Transfer(io);
  }
  ClassHeader header_{u"TestSelfRegisteredConstructor", 1};
};

const bool registered =
    StandInConstructors().Register<TestSelfRegisteredConstructor>(u"TestSelfRegisteredConstructor");

}  // namespace
