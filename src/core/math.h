#pragma once
// 4x4 float matrices and vectors in the row-vector convention used by
// Direct3D 9: a point is a row vector, v' = v * M, and "apply A then B" is
// A * B. Each helper gives the same result as the D3DX9 function of the same
// meaning (a Windows test compares them element by element).

namespace core {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix {
  float m[4][4] = {};

  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
};

Matrix Identity();
// a * b: transform by a first, then by b.
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);
Matrix Transpose(const Matrix& m);
// Returns false (and leaves *out alone) when the matrix is singular.
bool Inverse(const Matrix& m, Matrix* out, float* determinant = nullptr);
float Determinant(const Matrix& m);

// Angles in radians, clockwise when looking along the axis towards the origin.
Matrix RotationX(float angle);
Matrix RotationY(float angle);
Matrix RotationZ(float angle);
Matrix Scaling(float sx, float sy, float sz);
Matrix Translation(float x, float y, float z);

// Left-handed view matrix looking from eye towards at.
Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Orthographic projections of the box [left,right] x [bottom,top] x [zn,zf].
Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);
Matrix OrthoOffCenterRH(float left, float right, float bottom, float top, float zn, float zf);

// (v, 1) * m, keeping all four components.
Vec4 Transform(const Vec3& v, const Matrix& m);
Vec4 Transform(const Vec4& v, const Matrix& m);
// (v, 1) * m, divided by the resulting w.
Vec3 TransformCoord(const Vec3& v, const Matrix& m);
// (v, 0) * m: directions ignore the translation row.
Vec3 TransformNormal(const Vec3& v, const Matrix& m);

float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
// A zero vector stays zero.
Vec3 Normalize(const Vec3& v);

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace core
