/*
 * Checks the matrix functions mainly by their effect on points, not by their raw elements. Points
 * are row vectors multiplied from the left, so translation sits in the fourth row and a product
 * applies its left operand first. The helpers build matrices, transform points and compare with a
 * tolerance; the expected numbers are worked out by hand. Degenerate input is covered too: it must
 * give the identity, finite values or an unchanged matrix, depending on the function.
 */
#include "Base/Matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace QS_FILE_ID {

namespace {
using Row = std::array<float, 4>;

// Computes v x m and leaves w undivided, so projection tests divide by the fourth element
// themselves.
Row Transform(Row v, const Matrix& m)
{
    Row r{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += v[k] * m.m[k][c];
    return r;
}

// Takes the values row by row: index 12 goes to m[3][0], the x translation.
Matrix Make(std::array<float, 16> values)
{
    Matrix m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = values[i];
    return m;
}

// A tolerance of 0 demands equal values; the sign of a zero still does not matter.
void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "m" << r << c;
}

void ExpectRow(Row got, Row want, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << i;
}

Matrix Identity()
{
    Matrix m;
    Matrix_Identity(&m);
    return m;
}

Matrix Translation(float x, float y, float z)
{
    return Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}
}  // namespace

TEST(MatrixTest, MultiplyAppliesLeftFirstAndAllowsAliasing)
{
    Matrix a = Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix b = Make({2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 1, 1, 1, 1});
    // Hand-computed a x b.
    Matrix want = Make({6, 6, 13, 5, 18, 14, 29, 13, 30, 22, 45, 21, 42, 30, 61, 29});
    Matrix out;
    // The first element, for example, is 1*2 + 2*0 + 3*0 + 4*1 = 6.
    Matrix_Multiply(&out, &a, &b);
    ExpectNear(out, want);

    // The result may overwrite either operand, or both, so the product must not read elements it
    // has already replaced.
    Matrix left = a;
    Matrix_Multiply(&left, &left, &b);
    ExpectNear(left, want);
    Matrix right = b;
    Matrix_Multiply(&right, &a, &right);
    ExpectNear(right, want);

    // Translate by (1, 0, 0), then by (0, 2, 0).
    Matrix t1 = Translation(1, 0, 0), t2 = Translation(0, 2, 0);
    Matrix both;
    Matrix_Multiply(&both, &t1, &t2);
    ExpectRow(Transform({0, 0, 0, 1}, both), {1, 2, 0, 1});
    Matrix square = t1;
    Matrix_Multiply(&square, &square, &square);
    ExpectRow(Transform({0, 0, 0, 1}, square), {2, 0, 0, 1});
}

TEST(MatrixTest, ElementaryRotations)
{
    Matrix m;
    // Positive angles turn x towards -y here, the opposite sense to Matrix_RotationAxis, which is
    // why the axis test negates its angle.
    Matrix_RotationZ(&m, 90);
    ExpectRow(Transform({1, 0, 0, 1}, m), {0, -1, 0, 1});
    Matrix_RotationX(&m, 90);
    ExpectRow(Transform({0, 1, 0, 1}, m), {0, 0, -1, 1});
    Matrix_RotationY(&m, 90);
    ExpectRow(Transform({1, 0, 0, 1}, m), {0, 0, 1, 1});
    Matrix_RotationZ(&m, 0);
    ExpectNear(m, Identity(), 0);
}

TEST(MatrixTest, RotationAboutAnAxis)
{
    Matrix m;
    // 120 degrees about (1, 1, 1) carries x to y.
    Matrix_RotationAxis(&m, 2, 2, 2, 120);
    ExpectRow(Transform({1, 0, 0, 1}, m), {0, 1, 0, 1});
    ExpectRow(Transform({0, 1, 0, 1}, m), {0, 0, 1, 1});

    // About a main axis with the negated angle it is the elementary rotation.
    Matrix axis, z;
    Matrix_RotationAxis(&axis, 0, 0, 5, -30);
    Matrix_RotationZ(&z, 30);
    ExpectNear(axis, z);

    // An axis of zero length has no direction, so the rotation falls back to the exact identity.
    Matrix_RotationAxis(&m, 0, 0, 0, 45);
    ExpectNear(m, Identity(), 0);
}

TEST(MatrixTest, LookAt)
{
    Matrix m;
    Matrix_LookAt(&m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(m, Translation(0, 0, 10));

    // Looking along +x from (5, 0, 0): the target's direction becomes +z.
    Matrix_LookAt(&m, {5, 0, 0}, {10, 0, 0}, {0, 1, 0});
    // The point lies 2 units ahead of the eye at x = 5, so its view depth is 2.
    ExpectRow(Transform({7, 0, 0, 1}, m), {0, 0, 2, 1});
    // With y up and the view along +x, the right-hand side is -z, so one unit that way becomes x =
    // 1.
    ExpectRow(Transform({5, 0, -1, 1}, m), {1, 0, 0, 1});

    // A degenerate eye gives a finite matrix, never NaN.
    Matrix_LookAt(&m, {1, 1, 1}, {1, 1, 1}, {0, 1, 0});
    for (auto& row : m.m)
        for (float v : row) EXPECT_TRUE(std::isfinite(v));
}

TEST(MatrixTest, Projections)
{
    Matrix m;
    Matrix_Ortho(&m, 640, 480, 0, 1);
    // Half the width and half the height map to the edge: 320 * 2 / 640 = 1.
    ExpectRow(Transform({320, 240, 0.5f, 1}, m), {1, 1, 0.5f, 1});
    // A negative height flips y: 25 * 2 / -50 = -1. The depth is (11 - 1) / (11 - 1) = 1.
    Matrix_Ortho(&m, 100, -50, 1, 11);
    ExpectRow(Transform({50, 25, 11, 1}, m), {1, -1, 1, 1});

    // Near and far planes map to depth 0 and 1 after the divide by w.
    Matrix_Perspective(&m, 2, 1, 1, 11);
    Row nearPoint = Transform({1, 0.5f, 1, 1}, m);
    ExpectRow(nearPoint, {1, 1, 0, 1});
    Row farPoint = Transform({0, 0, 11, 1}, m);
    EXPECT_NEAR(farPoint[2] / farPoint[3], 1.0f, 1e-6f);

    // A quarter turn of vertical field of view gives a y scale of 1 / tan(45 degrees) = 1, and the
    // aspect ratio 2 halves the x scale. The depth scale is 11 / (11 - 1) = 1.1.
    Matrix_PerspectiveFov(&m, 3.14159265f / 2, 2, 1, 11);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 1.1f, 1e-6f);
    EXPECT_NEAR(m.m[3][2], -1.1f, 1e-6f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    struct Degenerate {
        float a, b, zNear, zFar;
    };
    // Equal near and far planes, then a zero first argument, then a zero second one. Each would
    // lead to a division by zero, whether the pair means width and height or angle and aspect.
    const Degenerate cases[] = {{640, 480, 5, 5}, {0, 480, 0, 1}, {640, 0, 0, 1}};
    for (const Degenerate& d : cases) {
        Matrix_Ortho(&m, d.a, d.b, d.zNear, d.zFar);
        ExpectNear(m, Identity(), 0);
        Matrix_Perspective(&m, d.a, d.b, d.zNear, d.zFar);
        ExpectNear(m, Identity(), 0);
        Matrix_PerspectiveFov(&m, d.a, d.b, d.zNear, d.zFar);
        ExpectNear(m, Identity(), 0);
    }
}

TEST(MatrixTest, Invert)
{
    Matrix m = Translation(3, 4, 5);
    ASSERT_TRUE(Matrix_Invert(&m));
    ExpectNear(m, Translation(-3, -4, -5));

    // Scale (2, 4, 5) then translate (1, 2, 3): hand-computed inverse.
    m = Make({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1});
    ASSERT_TRUE(Matrix_Invert(&m));
    ExpectNear(m, Make({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, -0.5f, -0.6f, 1}));

    // Its determinant is 25, so an inverse exists; the product with it is checked instead of
    // hand-computed elements.
    Matrix general = Make({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 1, 1, 1});
    Matrix inverse = general;
    ASSERT_TRUE(Matrix_Invert(&inverse));
    Matrix product;
    Matrix_Multiply(&product, &general, &inverse);
    ExpectNear(product, Identity());

    // The row of zeros makes the determinant 0. The call must report failure and leave the matrix
    // as it was.
    Matrix singular = Make({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12});
    Matrix before = singular;
    EXPECT_FALSE(Matrix_Invert(&singular));
    ExpectNear(singular, before, 0);
}

}  // namespace QS_FILE_ID
