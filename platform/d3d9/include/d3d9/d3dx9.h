#pragma once
// Matrix helpers for the 3D device layer, in its conventions: row vectors
// (a point times the matrix), so A * B applies A first, and a left-handed
// space with depth 0..1 after projection. Each function writes *out and
// returns out; out may be one of the inputs.
#include "d3d9/d3d9.h"

struct D3DXVECTOR3 {
  float x, y, z;
};

struct QV_API D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
  float& operator()(int row, int column) { return m[row][column]; }
  float operator()(int row, int column) const { return m[row][column]; }
  D3DXMATRIX operator*(const D3DXMATRIX& other) const;
};

QV_API D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
QV_API D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* first, const D3DXMATRIX* second);
QV_API D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Turns by angle radians about +y: +z goes towards +x.
QV_API D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
// View from eye towards at, +y of the picture along up.
QV_API D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up);
// Perspective with a vertical field of view of fovY radians; view depth
// zNear maps to 0 and zFar to 1.
QV_API D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
