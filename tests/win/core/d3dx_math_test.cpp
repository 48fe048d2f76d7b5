// The portable math helpers give D3DX9's results. D3DX9 is loaded at run
// time, as the program loads it.
#include <windows.h>

#include <d3dx9math.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math.h"

namespace core {
namespace {

// The tests pass our objects to D3DX9 by casting pointers, so a size mismatch must stop the build
// before a call can read or write past an object.
static_assert(sizeof(Matrix) == sizeof(D3DXMATRIX));
static_assert(sizeof(Vec3) == sizeof(D3DXVECTOR3));

template <typename Fn>
Fn Load(const char* name) {
  // The static belongs to one instantiation, so each function type loads the DLL once and keeps it
  // loaded for the life of the process.
  static HMODULE module = LoadLibraryW(L"d3dx9_43.dll");
  // A missing DLL and a missing export both end as null here, and the failure is reported under
  // the export's name.
  Fn fn = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  if (!fn) ADD_FAILURE() << name << " is not available";
  return fn;
}

// decltype does not evaluate its operand, so the header supplies the exact signature while the
// address comes from the DLL and not from an import library.
#define D3DX(name) Load<decltype(&::name)>(#name)

// Both overloads reinterpret the caller's object without copying, so the pointer is good only
// while that object lives.
const D3DXMATRIX* X(const Matrix& m) { return reinterpret_cast<const D3DXMATRIX*>(&m); }
const D3DXVECTOR3* X(const Vec3& v) { return reinterpret_cast<const D3DXVECTOR3*>(&v); }

// Relative tolerance 1e-6, with an absolute floor for values near zero.
void ExpectClose(float ours, float theirs, const char* what, int index) {
  // For values near 1080 the allowed difference is about 0.00108; for values below 1 it stays at
  // 1e-6. A NaN on either side fails, because its comparison is false.
  const float scale = std::max(1.0f, std::max(std::fabs(ours), std::fabs(theirs)));
  EXPECT_LE(std::fabs(ours - theirs), 1e-6f * scale) << what << " element " << index << ": " << ours
                                                     << " vs " << theirs;
}

void ExpectSame(const Matrix& ours, const D3DXMATRIX& theirs, const char* what) {
  // Both matrices are read as 16 consecutive floats, row by row. Index 13 in a failure message is
  // therefore _42, the y translation.
  for (int i = 0; i < 16; ++i) ExpectClose((&ours.m[0][0])[i], (&theirs._11)[i], what, i);
}

void ExpectSame(const Vec3& ours, const D3DXVECTOR3& theirs, const char* what) {
  ExpectClose(ours.x, theirs.x, what, 0);
  ExpectClose(ours.y, theirs.y, what, 1);
  ExpectClose(ours.z, theirs.z, what, 2);
}

// Covers zero, a negative angle, a half turn and more than a full turn (7.5 is above 2 pi).
const float kAngles[] = {0.0f, 0.3f, -1.2f, 3.14159265f, 7.5f};
const Vec3 kVectors[] = {{0, 0, 0}, {1, 2, 3}, {-4.5f, 0.25f, 10}, {1e-3f, -2e3f, 0.5f}, {0, 1, 0}};

// Every sample must be invertible, because the inverse test asserts success on each. The third has
// determinant 2 * 0.5 * 3 = 3, as rotations and translations contribute 1. The orthographic one
// has about -1.9e-8, so an Inverse that treats small determinants as zero would fail.
std::vector<Matrix> SampleMatrices() {
  return {Identity(),
          RotationX(0.4f) * Translation(1, 2, 3),
          Scaling(2, 0.5f, 3) * RotationY(-0.8f) * RotationZ(2.1f) * Translation(-7, 0.5f, 40),
          LookAtLH({3, 4, -10}, {0, 1, 0}, {0, 1, 0}),
          OrthoOffCenterLH(0, 1920, 1080, 0, 0.1f, 100)};
}

TEST(D3DXMath, MatrixBuilders) {
  for (float a : kAngles) {
    D3DXMATRIX m;
    D3DX(D3DXMatrixRotationX)(&m, a);
    ExpectSame(RotationX(a), m, "RotationX");
    D3DX(D3DXMatrixRotationY)(&m, a);
    ExpectSame(RotationY(a), m, "RotationY");
    D3DX(D3DXMatrixRotationZ)(&m, a);
    ExpectSame(RotationZ(a), m, "RotationZ");
  }
  for (const Vec3& v : kVectors) {
    D3DXMATRIX m;
    D3DX(D3DXMatrixScaling)(&m, v.x, v.y, v.z);
    ExpectSame(Scaling(v.x, v.y, v.z), m, "Scaling");
    D3DX(D3DXMatrixTranslation)(&m, v.x, v.y, v.z);
    ExpectSame(Translation(v.x, v.y, v.z), m, "Translation");
  }
  // Identity, Dot and Cross are inline in D3DX9's header, not exports.
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  ExpectSame(Identity(), m, "Identity");
}

TEST(D3DXMath, MultiplyTransposeInverse) {
  const auto matrices = SampleMatrices();
  for (const Matrix& a : matrices) {
    D3DXMATRIX r;
    D3DX(D3DXMatrixTranspose)(&r, X(a));
    ExpectSame(Transpose(a), r, "Transpose");
    for (const Matrix& b : matrices) {
      D3DX(D3DXMatrixMultiply)(&r, X(a), X(b));
      ExpectSame(a * b, r, "Multiply");
    }
    Matrix ours;
    float our_det = 0, their_det = 0;
    // Asserted rather than expected, so that unfilled results are not compared below.
    ASSERT_TRUE(Inverse(a, &ours, &our_det));
    ASSERT_NE(D3DX(D3DXMatrixInverse)(&r, &their_det, X(a)), nullptr);
    ExpectSame(ours, r, "Inverse");
    ExpectClose(our_det, their_det, "Determinant", 0);
  }
  D3DXMATRIX r;
  Matrix ours;
  // A zero scale on y makes the determinant exactly 0. D3DX9 reports that with a null return and
  // ours with false.
  const Matrix singular = Scaling(1, 0, 1);
  EXPECT_EQ(D3DX(D3DXMatrixInverse)(&r, nullptr, X(singular)), nullptr);
  EXPECT_FALSE(Inverse(singular, &ours));
}

TEST(D3DXMath, ViewAndProjection) {
  // The last view has an up vector that is neither unit length nor perpendicular to the line of
  // sight, so LookAtLH has to normalize its axes.
  const struct {
    Vec3 eye, at, up;
  } views[] = {{{0, 0, -5}, {0, 0, 0}, {0, 1, 0}},
               {{3, 4, -10}, {1, 2, 5}, {0, 1, 0}},
               {{-2, 8, 1}, {0.5f, -1, 3}, {0.3f, 1, 0.1f}}};
  for (const auto& v : views) {
    D3DXMATRIX r;
    D3DX(D3DXMatrixLookAtLH)(&r, X(v.eye), X(v.at), X(v.up));
    ExpectSame(LookAtLH(v.eye, v.at, v.up), r, "LookAtLH");
  }
  // The order is left, right, bottom, top, near, far. The first box has bottom 1080 and top 0,
  // which turns y downwards; the last is off centre on both axes.
  const float boxes[][6] = {{0, 1920, 1080, 0, 0.1f, 100}, {-1, 1, -1, 1, 0, 1}, {-300, 500, -20, 260, 2, 7.5f}};
  for (const auto& b : boxes) {
    D3DXMATRIX r;
    D3DX(D3DXMatrixOrthoOffCenterLH)(&r, b[0], b[1], b[2], b[3], b[4], b[5]);
    ExpectSame(OrthoOffCenterLH(b[0], b[1], b[2], b[3], b[4], b[5]), r, "OrthoOffCenterLH");
    D3DX(D3DXMatrixOrthoOffCenterRH)(&r, b[0], b[1], b[2], b[3], b[4], b[5]);
    ExpectSame(OrthoOffCenterRH(b[0], b[1], b[2], b[3], b[4], b[5]), r, "OrthoOffCenterRH");
  }
}

TEST(D3DXMath, Vectors) {
  const auto matrices = SampleMatrices();
  for (const Vec3& v : kVectors) {
    // The zero vector separates the first two functions: under the second sample TransformCoord
    // gives (1, 2, 3), the translation, while TransformNormal gives (0, 0, 0).
    for (const Matrix& m : matrices) {
      D3DXVECTOR3 r;
      D3DX(D3DXVec3TransformCoord)(&r, X(v), X(m));
      ExpectSame(TransformCoord(v, m), r, "TransformCoord");
      D3DX(D3DXVec3TransformNormal)(&r, X(v), X(m));
      ExpectSame(TransformNormal(v, m), r, "TransformNormal");
      D3DXVECTOR4 r4;
      D3DX(D3DXVec3Transform)(&r4, X(v), X(m));
      const Vec4 ours = Transform(v, m);
      ExpectClose(ours.x, r4.x, "Transform", 0);
      ExpectClose(ours.w, r4.w, "Transform", 3);
    }
    D3DXVECTOR3 n;
    // kVectors includes the zero vector, so Normalize must also match D3DX9 where there is no
    // direction to keep.
    D3DX(D3DXVec3Normalize)(&n, X(v));
    ExpectSame(Normalize(v), n, "Normalize");
    // Each vector also meets itself, where Cross is zero and Dot is the squared length, 14 for (1,
    // 2, 3).
    for (const Vec3& w : kVectors) {
      D3DXVECTOR3 c;
      D3DXVec3Cross(&c, X(v), X(w));
      ExpectSame(Cross(v, w), c, "Cross");
      ExpectClose(Dot(v, w), D3DXVec3Dot(X(v), X(w)), "Dot", 0);
    }
  }
}

}  // namespace
}  // namespace core
