// Three-component double vector used by the reference-line geometry.
#pragma once

#include <cmath>

// Holds three doubles and gives them value-style arithmetic, starting at zero when
// default-constructed. The binary operators return new vectors, and the compound ones assign such
// a result, so `v += v` reads its operands before it changes them. Comparison is exact, without a
// tolerance.
class Vector {
 public:
  Vector() = default;
  Vector(double x, double y, double z) : v_m{x, y, z} {}

  // The index is not checked: callers must keep it within 0 to 2.
  double operator[](int i) const { return v_m[i]; }
  double& operator[](int i) { return v_m[i]; }

  Vector operator+(const Vector& o) const { return {v_m[0] + o[0], v_m[1] + o[1], v_m[2] + o[2]}; }
  Vector operator-(const Vector& o) const { return {v_m[0] - o[0], v_m[1] - o[1], v_m[2] - o[2]}; }
  Vector operator*(double f) const { return {v_m[0] * f, v_m[1] * f, v_m[2] * f}; }
  Vector& operator+=(const Vector& o) { return *this = *this + o; }
  Vector& operator-=(const Vector& o) { return *this = *this - o; }

  double dot(const Vector& o) const { return v_m[0] * o[0] + v_m[1] * o[1] + v_m[2] * o[2]; }
  Vector cross(const Vector& o) const {
    return {v_m[1] * o[2] - v_m[2] * o[1], v_m[2] * o[0] - v_m[0] * o[2],
            v_m[0] * o[1] - v_m[1] * o[0]};
  }
  double length() const { return std::sqrt(dot(*this)); }
  bool operator==(const Vector& o) const = default;

 private:
  double v_m[3] = {0.0, 0.0, 0.0};
};
