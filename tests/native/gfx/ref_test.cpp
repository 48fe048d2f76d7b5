// Counted references keep an object alive exactly as long as someone holds it.
#include <gtest/gtest.h>

#include "gfx/ref.h"

namespace gfx {
namespace {

class Probe : public Object {};

class CountedProbe : public RefCounted<Probe> {
 public:
  explicit CountedProbe(int* destroyed) : destroyed_(destroyed) {}
  ~CountedProbe() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Ref, CopiesMovesAndResetsCountLikeComPointers) {
  int destroyed = 0;
  {
    Ref<CountedProbe> a = MakeRef<CountedProbe>(&destroyed);  // count 1
    {
      Ref<CountedProbe> b = a;  // 2
      Ref<Probe> base = a;      // 3, through the base interface
      EXPECT_EQ(a->AddRef(), 4u);
      EXPECT_EQ(a->Release(), 3u);
      Ref<CountedProbe> c = std::move(b);  // still 3
      EXPECT_FALSE(b);
      EXPECT_EQ(c, a);
    }
    EXPECT_EQ(destroyed, 0);
    Ref<CountedProbe> raw(a.Get());  // a raw pointer adds a reference
    a.Reset();
    EXPECT_EQ(destroyed, 0);
    CountedProbe* kept = raw.Detach();  // the reference now belongs to us
    EXPECT_FALSE(raw);
    Ref<CountedProbe> adopted = Ref<CountedProbe>::Adopt(kept);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AssigningOverAReferenceReleasesTheOldObject) {
  int destroyed = 0;
  Ref<CountedProbe> a = MakeRef<CountedProbe>(&destroyed);
  a = MakeRef<CountedProbe>(&destroyed);
  EXPECT_EQ(destroyed, 1);
  a = a;  // self-assignment keeps it
  EXPECT_EQ(destroyed, 1);
  a = nullptr;
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace gfx
