/*
 * Checks one camera's arithmetic: the matrices it builds, how Update follows a target, and how
 * Apply hands the view to the renderer. Most tests get a camera from ViewCamera, change its
 * fields, call Update or Apply, and compare the rectangle or matrices with values worked out by
 * hand. Matrices multiply row vectors, so the translation is in the fourth row, elements 12 to 14
 * of the flat order. The rectangle and the matrices are separate state: writing viewX moves
 * nothing until the matrices are rebuilt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/VertexBuilderM.h"
#include "Graphics/Graphics_Display.h"
#include "World/CameraFixture.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

struct Projected {
    float x, y, z;
};

// A room point through view x projection, divided by w.
Projected Project(const Camera& camera, float x, float y, float z)
{
    // The point is a row vector with w = 1, so each output component sums down a column. The
    // division matters for perspective cameras; an orthographic projection leaves w at 1.
    const Matrix& m = camera.viewProjection;
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void ExpectMatrix(const Matrix& actual, const float (&expected)[16], float tolerance)
{
    // Reads the four rows as 16 consecutive floats, so the expected values are listed row by row.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR((&actual.m[0][0])[k], expected[k], tolerance) << "element " << k;
}

struct CameraTest : CameraWorld {
    CInstance* Spawn(float x, float y, int32_t objectIndex)
    {
        return room.CreateInstance(x, y, objectIndex);
    }
};

TEST_F(CameraTest, NewCameraHasTheInitialValues)
{
    const Camera* camera = CameraList::CreateCamera();
    EXPECT_EQ(camera->id, 0);
    EXPECT_EQ(camera->target, -1);
    EXPECT_EQ(camera->beginScript, -1);
    EXPECT_EQ(camera->endScript, -1);
    EXPECT_EQ(camera->updateScript, -1);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsViewChanged());
    EXPECT_EQ(camera->speedX, 0.0f);  // a made camera never moves when given a target
    EXPECT_EQ(camera->view.m[3][3], 1.0f);
    // The view starts as a usable matrix, but the combined one stays zero until matrices are built
    // or set, so a new camera cannot project points yet.
    EXPECT_EQ(camera->viewProjection.m[3][3], 0.0f);
}

TEST_F(CameraTest, OrthographicMatricesMapTheRectangleOntoTheClipSquare)
{
    const Camera* camera = ViewCamera(100, 50, 640, 480);
    // Centre (420, 290), eye at z -16000 looking along +z.
    ExpectMatrix(camera->view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -420, -290, 16000, 1}, 1e-3f);
    // Depth runs from 0 at distance 1 to 1 at distance 32000, hence 1 / 31999 and the offset -1 /
    // 31999. The room plane at z 0 is 16000 from the eye, about halfway.
    ExpectMatrix(camera->projection,
                 {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0, -1.0f / 31999, 1}, 1e-7f);
    // The corner is 320 left of the centre and 240 above it: -320 * 2 / 640 = -1 and -240 * 2 /
    // 480 = -1. The room's y grows downward and is not turned over here.
    const Projected topLeft = Project(*camera, 100, 50, 0);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-5f);
    EXPECT_NEAR(topLeft.y, -1.0f, 1e-5f);
    const Projected bottomRight = Project(*camera, 740, 530, 0);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bottomRight.y, 1.0f, 1e-5f);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsPerspective());
    // The inverse view's fourth row is the camera position.
    EXPECT_NEAR(camera->invView.m[3][0], 420.0f, 1e-3f);
    EXPECT_NEAR(camera->invView.m[3][1], 290.0f, 1e-3f);
    EXPECT_NEAR(camera->invView.m[3][2], -16000.0f, 1e-2f);
}

TEST_F(CameraTest, TurnedViewRotatesTheUpVector)
{
    // The axes stand in the columns of the view. The fourth row is minus the centre's product with
    // each axis: -(100 * 0 + 50 * 1) = -50 and -(100 * -1 + 50 * 0) = 100.
    const Camera* camera = ViewCamera(0, 0, 200, 100, 90);
    // up = (sin -90, cos -90) = (-1, 0): x axis (0, 1), y axis (-1, 0); centre (100, 50).
    ExpectMatrix(camera->view, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -50, 100, 16000, 1}, 1e-3f);
    EXPECT_TRUE(camera->Is2D());  // a turn in the plane keeps the camera 2D
}

TEST_F(CameraTest, PerspectiveMatricesMakeThePlaneZeroSpanTheView)
{
    Camera* camera = CameraList::CreateCamera();
    camera->viewWidth = 640;
    camera->viewHeight = 480;
    camera->BuildPerspectiveMatrices(320, 240);
    // The eye stands back by the view width, 640. With an x scale of 2, a point 320 from the
    // centre lands on 320 * 2 / 640 = 1, so the view exactly spans plane zero.
    ExpectMatrix(camera->view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, -240, 640, 1}, 1e-3f);
    EXPECT_NEAR(camera->projection.m[0][0], 2.0f, 1e-6f);
    // The height is 0.75 of the width, so y needs the larger scale 2 / 0.75: 240 * 2.667 / 640 =
    // 1.
    EXPECT_NEAR(camera->projection.m[1][1], -2.0f / 0.75f, 1e-5f);
    // Copies the view depth into w, which gives the perspective division.
    EXPECT_EQ(camera->projection.m[2][3], 1.0f);
    EXPECT_TRUE(camera->IsPerspective());
    EXPECT_FALSE(camera->Is2D());
    // y turned over: the room's top edge is at +1.
    const Projected topLeft = Project(*camera, 0, 0, 0);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-5f);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-5f);
    const Projected bottomRight = Project(*camera, 640, 480, 0);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-5f);
}

TEST_F(CameraTest, MatrixSettersKeepInversesAndTheTwoDimensionalFlag)
{
    Camera* camera = ViewCamera(0, 0, 640, 480);
    Matrix view = camera->view;
    view.m[0][2] = NAN;  // element 2: a NaN counts as non-zero
    camera->SetViewMat(&view.m[0][0]);
    EXPECT_FALSE(camera->Is2D());
    Matrix scaled;
    Matrix_Identity(&scaled);
    scaled.m[0][0] = 2;
    scaled.m[3][0] = 10;
    // Replacing the view must also bring back the 2D flag, so the flag is worked out anew from
    // each matrix and does not stick.
    camera->SetViewMat(&scaled.m[0][0]);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_NEAR(camera->invView.m[0][0], 0.5f, 1e-6f);
    // Undoing a scale of 2 and a shift of 10 gives x / 2 - 5.
    EXPECT_NEAR(camera->invView.m[3][0], -5.0f, 1e-6f);
    Matrix product;
    // The combined matrix and its inverse must be refreshed with the view; if either were stale,
    // the product would not be the identity.
    Matrix_Multiply(&product, &camera->viewProjection, &camera->invViewProjection);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(product, identity, 1e-4f);
}

struct FollowCase {
    const char* what;
    float viewX, width, height, borderX, speedX;
    float instanceX, instanceY;
    int32_t roomWidth;
    float expectedX, expectedY;
};

TEST_F(CameraTest, FollowKeepsTheInstanceInsideTheBorderWithinTheRoom)
{
    // Pushed right, the view ends 32 beyond the instance: 1000 + 32 - 640 = 392; a speed of 16
    // allows only 16 of that, and -1 sets no limit. Pushed left, 400.9 loses its fraction: 400 -
    // 32 = 368. Two borders of 400 exceed the width, so the instance is centred: 1000 - 320 = 680.
    // At the right edge, 1990 + 32 - 640 = 1382 is held to 2000 - 640 = 1360. For a view wider
    // than the room that same limit, 800 - 1024 = -224, wins over 0.
    const FollowCase cases[] = {
        {"pushed right", 0, 640, 480, 32, -1, 1000, 300, 2000, 392, 0},
        {"speed limited", 0, 640, 480, 32, 16, 1000, 300, 2000, 16, 0},
        {"pushed left", 500, 640, 480, 32, -1, 400.9f, 300, 2000, 368, 0},
        {"inside the border", 100, 640, 480, 32, -1, 400, 300, 2000, 100, 0},
        {"wide border centres", 0, 640, 480, 400, -1, 1000.7f, 300, 2000, 680, 0},
        {"view wider than room", 0, 1024, 480, 32, -1, 100, 300, 800, -224, 0},
        {"clamped at the right", 0, 640, 480, 32, -1, 1990, 300, 2000, 1360, 0},
        {"speed zero stops", 40, 640, 480, 32, 0, 1000, 300, 2000, 40, 0},
        {"vertical push", 0, 640, 480, 32, -1, 100, 900, 2000, 0, 452},
    };
    const int32_t object = Object_CreateEmpty();
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        room.width = c.roomWidth;
        room.height = 2000;
        Camera* camera = ViewCamera(c.viewX, 0, c.width, c.height);
        camera->borderX = c.borderX;
        camera->borderY = 32;
        camera->speedX = c.speedX;
        camera->speedY = -1;
        CInstance* instance = Spawn(c.instanceX, c.instanceY, object);
        // A target is either an instance id, as here, or an object index, as in the next test.
        camera->target = instance->id;
        camera->Update();
        EXPECT_EQ(camera->viewX, c.expectedX);
        EXPECT_EQ(camera->viewY, c.expectedY);
        // The matrices follow the new rectangle.
        EXPECT_NEAR(camera->view.m[3][0], -(c.expectedX + c.width * 0.5f), 1e-2f);
        room.DeleteInstance(instance);
        CameraList::DestroyCamera(camera->id);
    }
}

TEST_F(CameraTest, FollowingAnObjectTakesItsFirstLiveInstance)
{
    // The room is large enough that its edges do not hold the view back. Following the marked
    // first instance would give 3000 + 32 - 640 = 2392, well apart from the 392 expected.
    room.width = room.height = 4000;
    const int32_t object = Object_CreateEmpty();
    CInstance* first = Spawn(3000, 100, object);
    CInstance* second = Spawn(1000, 100, object);
    Camera* camera = ViewCamera(0, 0, 640, 480);
    camera->borderX = camera->borderY = 32;
    camera->speedX = camera->speedY = -1;
    camera->target = object;
    first->m_marked = true;
    camera->Update();
    EXPECT_EQ(camera->viewX, 1000 + 32 - 640);
    second->SetDeactivated(true);
    first->SetDeactivated(true);
    // A value that following either instance would overwrite, so an unwanted move is noticed.
    camera->viewX = 5;
    camera->Update();
    EXPECT_EQ(camera->viewX, 5);  // no live instance: the camera stays
    // A named instance that is deactivated is not followed either.
    camera->target = second->id;
    camera->Update();
    EXPECT_EQ(camera->viewX, 5);
    camera->target = 100000 + 999;  // no such instance
    camera->Update();
    EXPECT_EQ(camera->viewX, 5);
}

TEST_F(CameraTest, WithoutTargetOnlyAChangedViewIsRebuilt)
{
    Camera* camera = ViewCamera(0, 0, 640, 480);
    camera->viewX = 100;
    camera->Update();
    EXPECT_NEAR(camera->view.m[3][0], -320.0f, 1e-3f);  // not marked changed: untouched
    camera->viewChanged = 1;
    camera->Update();
    EXPECT_NEAR(camera->view.m[3][0], -420.0f, 1e-3f);
    camera->viewX = 200;
    camera->Update();  // the flag stays set: every update rebuilds
    EXPECT_NEAR(camera->view.m[3][0], -520.0f, 1e-3f);
    EXPECT_TRUE(camera->IsViewChanged());
}

TEST_F(CameraTest, ApplyReadsTheRectangleBackFromTheMatrices)
{
    // The angle comes back as 360 minus the one set, with 0 staying 0: 30 gives 330 and 200 gives
    // 160. The position and size must come back unturned whatever the angle.
    struct Case {
        float angle, expectedAngle;
    } cases[] = {{0, 0}, {90, 270}, {30, 330}, {200, 160}, {359, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Camera* camera = ViewCamera(100, 50, 640, 480, c.angle);
        camera->Apply();
        EXPECT_NEAR(RendererViewRect.x, 100.0f, 1e-2f);
        EXPECT_NEAR(RendererViewRect.y, 50.0f, 1e-2f);
        EXPECT_NEAR(RendererViewRect.width, 640.0f, 1e-2f);
        EXPECT_NEAR(RendererViewRect.height, 480.0f, 1e-2f);
        EXPECT_NEAR(RendererViewRect.angle, c.expectedAngle, 1e-2f);
        CameraList::DestroyCamera(camera->id);
    }
    // The renderer's visible bounds of an unturned view: the rectangle grown
    // by 0.999 and truncated toward zero.
    ViewCamera(100, 50, 640, 480)->Apply();
    // 100 - 0.999 = 99.001 becomes 99, and 50 + 480 + 0.999 = 530.999 becomes 530.
    EXPECT_EQ(GR_ViewBounds.left, 99);
    EXPECT_EQ(GR_ViewBounds.bottom, 530);
}

TEST_F(CameraTest, ApplyOfAPerspectiveCameraTakesTheWholeRoom)
{
    room.width = 1200;
    room.height = 900;
    Camera* camera = CameraList::CreateCamera();
    camera->viewWidth = 640;
    camera->viewHeight = 480;
    camera->BuildPerspectiveMatrices(320, 240);
    camera->Apply();
    EXPECT_EQ(RendererViewRect.x, 0.0f);
    EXPECT_EQ(RendererViewRect.width, 1200.0f);
    EXPECT_EQ(RendererViewRect.height, 900.0f);
    // Without a current room there is no size to take, so the rectangle falls back to 1 by 1.
    Run_Room = nullptr;
    camera->Apply();
    EXPECT_EQ(RendererViewRect.width, 1.0f);
    EXPECT_EQ(RendererViewRect.height, 1.0f);
    // Run_Room is global, so it is pointed back at the fixture's room before the test ends. The
    // checks above are EXPECTs, which do not return early and skip this.
    Run_Room = &room;
}

TEST_F(CameraTest, AFlatViewReadsBackUnturned)
{
    // With no height there is no vertical extent to read an angle from, and 2 / height has no
    // finite value; the result must still be angle 0 and not NaN.
    Camera* camera = ViewCamera(10, 20, 640, 0);
    camera->Apply();
    EXPECT_EQ(RendererViewRect.angle, 0.0f);
    EXPECT_FALSE(std::isnan(RendererViewRect.x));
}

TEST_F(CameraTest, ApplyFillsTheRendererMatrixSlotsWithYTurnedOver)
{
    GpuTestFrame frame(64, 64);
    ASSERT_TRUE(frame.ok);
    ViewCamera(0, 0, 640, 480)->Apply();
    float view[16], projection[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_EQ(view[12], -320.0f);
    EXPECT_EQ(view[13], -240.0f);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640);
    // The camera's own orthographic projection has +2 / 480 here; the sign changes only in what
    // Apply gives the renderer. The view and the depth terms pass through unchanged.
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 480);
    EXPECT_FLOAT_EQ(projection[14], -1.0f / 31999);
}

}  // namespace

}  // namespace QS_FILE_ID
