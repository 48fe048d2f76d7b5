/*
 * Implements the matrix and vector helpers for row vectors, with translation in the fourth row.
 * The builders start from Identity and overwrite the elements that differ. Determinant and Inverse
 * share the cofactors, and the Transform variants differ in the w they put in and in what they do
 * with the w that comes out. Nothing here keeps state between calls.
 */
#include "core/math.h"

#include <cmath>

namespace core {

Matrix Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

Matrix operator*(const Matrix& a, const Matrix& b) { return Multiply(a, b); }

Matrix Transpose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// Cofactors of the 4x4 matrix, computed in double so that the inverse is as
// close to exact as float storage allows.
void Cofactors(const Matrix& src, double c[4][4]) {
  double a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = src.m[i][j];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double minor[3][3];
      // The 3x3 minor is the matrix without row i and column j; mr and mc count only the rows and
      // columns that are kept.
      for (int r = 0, mr = 0; r < 4; ++r) {
        if (r == i) continue;
        for (int k = 0, mc = 0; k < 4; ++k) {
          if (k == j) continue;
          minor[mr][mc++] = a[r][k];
        }
        ++mr;
      }
      const double det3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                          minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                          minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
      // The signs alternate like a chessboard, starting with plus at (0, 0).
      c[i][j] = ((i + j) % 2 == 0) ? det3 : -det3;
    }
  }
}

// Expands along the first row, so c must hold the cofactors of this same m.
double DeterminantFromCofactors(const Matrix& m, const double c[4][4]) {
  double det = 0;
  for (int j = 0; j < 4; ++j) det += static_cast<double>(m.m[0][j]) * c[0][j];
  return det;
}

}  // namespace

float Determinant(const Matrix& m) {
  double c[4][4];
  Cofactors(m, c);
  return static_cast<float>(DeterminantFromCofactors(m, c));
}

bool Inverse(const Matrix& m, Matrix* out, float* determinant) {
  double c[4][4];
  Cofactors(m, c);
  const double det = DeterminantFromCofactors(m, c);
  // Written before the singularity test, so the caller gets the determinant even when the inverse
  // fails.
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exact zero, an infinity or a NaN is refused; a nearly singular matrix is still
  // inverted and may give very large elements.
  if (det == 0.0 || !std::isfinite(det)) return false;
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(c[j][i] / det);
  *out = r;
  return true;
}

Matrix RotationX(float angle) {
  Matrix r = Identity();
  const float c = std::cos(angle), s = std::sin(angle);
  // A quarter turn takes +y to +z. In the same way RotationY takes +z to +x and RotationZ takes +x
  // to +y.
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationY(float angle) {
  Matrix r = Identity();
  const float c = std::cos(angle), s = std::sin(angle);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationZ(float angle) {
  Matrix r = Identity();
  const float c = std::cos(angle), s = std::sin(angle);
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix Scaling(float sx, float sy, float sz) {
  Matrix r = Identity();
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  const Vec3 zaxis = Normalize(at - eye);
  // If up is parallel to the view direction, or eye equals at, this is zero; Normalize keeps it
  // zero and the resulting matrix is singular.
  const Vec3 right = Cross(up, zaxis);
  const Vec3 xaxis = Normalize(right);
  const Vec3 yaxis = Normalize(Cross(zaxis, right));
  Matrix r = Identity();
  r.m[0][0] = xaxis.x;
  r.m[1][0] = xaxis.y;
  r.m[2][0] = xaxis.z;
  r.m[0][1] = yaxis.x;
  r.m[1][1] = yaxis.y;
  r.m[2][1] = yaxis.z;
  r.m[0][2] = zaxis.x;
  r.m[1][2] = zaxis.y;
  r.m[2][2] = zaxis.z;
  // Moves the eye to the origin of view space. For an eye at (0, 0, -5) looking at the origin this
  // row's z is 5, the distance at which the origin then appears.
  r.m[3][0] = -Dot(xaxis, eye);
  r.m[3][1] = -Dot(yaxis, eye);
  r.m[3][2] = -Dot(zaxis, eye);
  return r;
}

Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r = Identity();
  // Maps left to -1 and right to 1: for 0 and 800 the scale is 1/400 and the offset -1. Depth runs
  // from 0 at zn to 1 at zf. Each pair of bounds must differ, or the division fails.
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][0] = (left + right) / (left - right);
  r.m[3][1] = (top + bottom) / (bottom - top);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

Matrix OrthoOffCenterRH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r = OrthoOffCenterLH(left, right, bottom, top, zn, zf);
  // Only the depth scale changes sign, so the box lies along negative z: -zn maps to 0 and -zf to
  // 1.
  r.m[2][2] = 1.0f / (zn - zf);
  return r;
}

Vec4 Transform(const Vec4& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec4 Transform(const Vec3& v, const Matrix& m) { return Transform(Vec4{v.x, v.y, v.z, 1.0f}, m); }

Vec3 TransformCoord(const Vec3& v, const Matrix& m) {
  const Vec4 r = Transform(v, m);
  // The resulting w must not be 0. Under rotation, scaling and translation it stays 1 and the
  // division changes nothing.
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vec3 TransformNormal(const Vec3& v, const Matrix& m) {
  const Vec4 r = Transform(Vec4{v.x, v.y, v.z, 0.0f}, m);
  return {r.x, r.y, r.z};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Vec3 Normalize(const Vec3& v) {
  const float len = Length(v);
  // Avoids 0 / 0, which would spread NaN into every matrix built from the vector.
  if (len == 0.0f) return {};
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace core
