/*
 * Checks the matrix and vector helpers on inputs small enough to work out by hand. Points are row
 * vectors, so in a product the left matrix acts first, and the composed transforms here depend on
 * that order. Results that pass through sines, divisions or square roots are mostly compared
 * within a tolerance.
 */
#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace core {
namespace {

// A tolerance of 0 demands equal elements, which is how a matrix is shown to be untouched.
void ExpectNear(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << "at " << i << "," << j;
}

TEST(Math, RowVectorConventionAppliesLeftMatrixFirst) {
  // Scale by 2, then move by (10, 0, 0): (1,1,1) -> (12, 2, 2).
  const Matrix m = Scaling(2, 2, 2) * Translation(10, 0, 0);
  const Vec3 p = TransformCoord({1, 1, 1}, m);
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 2);
  // Translations do not move directions.
  const Vec3 n = TransformNormal({1, 1, 1}, m);
  EXPECT_FLOAT_EQ(n.x, 2);
}

TEST(Math, RotationsTurnTheAxesTheDirect3DWay) {
  // A quarter turn carries Y to Z, Z to X and X to Y. The float cosine of this angle is not
  // exactly 0, hence the tolerances below.
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    Matrix m;
    Vec3 in, out;
  } cases[] = {
      {RotationX(q), {0, 1, 0}, {0, 0, 1}},
      {RotationY(q), {0, 0, 1}, {1, 0, 0}},
      {RotationZ(q), {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 r = TransformCoord(c.in, c.m);
    EXPECT_NEAR(r.x, c.out.x, 1e-6);
    EXPECT_NEAR(r.y, c.out.y, 1e-6);
    EXPECT_NEAR(r.z, c.out.z, 1e-6);
  }
}

TEST(Math, InverseUndoesAndSingularIsRefused) {
  const Matrix m = RotationY(0.7f) * Scaling(2, 3, 0.5f) * Translation(4, -5, 6);
  Matrix inv;
  float det = 0;
  ASSERT_TRUE(Inverse(m, &inv, &det));
  // Rotation and translation each have determinant 1, so only the scaling counts: 2 * 3 * 0.5 = 3.
  EXPECT_NEAR(det, 3.0f, 1e-5);
  ExpectNear(m * inv, Identity());
  EXPECT_EQ(Transpose(Transpose(m)).m[1][2], m.m[1][2]);

  // A zero scale on Y makes the determinant 0. The output matrix must keep its old value, while
  // the determinant is still written, replacing the 3 from above.
  Matrix unchanged = Identity();
  EXPECT_FALSE(Inverse(Scaling(1, 0, 1), &unchanged, &det));
  EXPECT_EQ(det, 0.0f);
  ExpectNear(unchanged, Identity(), 0);
}

TEST(Math, LookAtMapsTheEyeToTheOriginAndTheTargetOntoPlusZ) {
  const Vec3 eye{3, 4, -10}, at{1, 2, 5};
  const Matrix view = LookAtLH(eye, at, {0, 1, 0});
  const Vec3 e = TransformCoord(eye, view);
  EXPECT_NEAR(Length(e), 0, 1e-5);
  const Vec3 t = TransformCoord(at, view);
  EXPECT_NEAR(t.x, 0, 1e-5);
  EXPECT_NEAR(t.y, 0, 1e-5);
  EXPECT_NEAR(t.z, Length(at - eye), 1e-4);
}

TEST(Math, OrthoOffCenterMapsTheBoxOntoClipSpace) {
  // Bottom is 600 and top is 0, as in pixel coordinates with y pointing down, so (0, 600) is the
  // lower left corner and lands on (-1, -1).
  const Matrix lh = OrthoOffCenterLH(0, 800, 600, 0, 0.5f, 10.5f);
  const Vec3 a = TransformCoord({0, 600, 0.5f}, lh), b = TransformCoord({800, 0, 10.5f}, lh);
  EXPECT_FLOAT_EQ(a.x, -1);
  EXPECT_FLOAT_EQ(a.y, -1);
  EXPECT_FLOAT_EQ(a.z, 0);
  EXPECT_FLOAT_EQ(b.x, 1);
  EXPECT_FLOAT_EQ(b.y, 1);
  EXPECT_FLOAT_EQ(b.z, 1);
  // Right-handed: the near plane lies at -zn.
  const Matrix rh = OrthoOffCenterRH(-1, 1, -1, 1, 1, 3);
  EXPECT_FLOAT_EQ(TransformCoord({0, 0, -1}, rh).z, 0);
  EXPECT_FLOAT_EQ(TransformCoord({0, 0, -3}, rh).z, 1);
}

TEST(Math, VectorHelpers) {
  EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, 5, 6}), 32);
  const Vec3 c = Cross({1, 0, 0}, {0, 1, 0});
  EXPECT_FLOAT_EQ(c.z, 1);
  EXPECT_FLOAT_EQ(Length(Normalize({3, 4, 0})), 1);
  // Dividing by the zero length would give NaN; the zero vector has to come back as zero.
  const Vec3 zero = Normalize({0, 0, 0});
  EXPECT_EQ(zero.x, 0);
  EXPECT_FALSE(std::isnan(zero.y));
}

}  // namespace
}  // namespace core
