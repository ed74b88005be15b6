/*
 * Keeps fixture descriptions in a table by id and owns them there. A description is created empty,
 * is given one shape by a Set call, which drops whatever shape it had, and takes further points
 * through AddPoint if it is a polygon or chain. ApplyPoints then decides whether the result makes
 * a usable shape and reports why when it does not. Physics_Reset empties the table and starts the
 * ids over.
 */
#include "Physics/PhysicsFixture.h"

#include <cstdio>
#include <cstdlib>

#include "Base/ErrorReport.h"
#include "Base/Hash.h"
#include "Physics/Physics_Box2D.h"

namespace {
Hash<PhysicsFixture>* s_fixtures = nullptr;
int32_t s_lastId = 0;

Hash<PhysicsFixture>& Fixtures()
{
    // Made on first use; a reset clears the table but keeps it, so this happens once.
    if (!s_fixtures) s_fixtures = new Hash<PhysicsFixture>(1024);
    return *s_fixtures;
}

PhysicsPoint* NewPoints(int32_t capacity)
{
    // Must stay with the C allocator, since AddPoint grows the block with realloc and DropShape
    // releases it with free.
    return static_cast<PhysicsPoint*>(std::calloc(static_cast<size_t>(capacity), sizeof(PhysicsPoint)));
}

void ReportShape(const char* format, const char* objectName)
{
    char text[1024];
    // The format must hold a single %s and nothing else to fill in; text too long for the buffer
    // is cut off.
    std::snprintf(text, sizeof text, format, objectName ? objectName : "<undefined>");
    ReportRuntimeError(text, true);
}
}  // namespace

PhysicsFixture::~PhysicsFixture() { DropShape(); }

void PhysicsFixture::DropShape()
{
    std::free(points);
    points = nullptr;
    pointCount = 0;
    pointCapacity = 0;
}

void PhysicsFixture::SetCircleShape(float newRadius)
{
    DropShape();
    shape = PHYSICS_SHAPE_CIRCLE;
    radius = newRadius;
}

void PhysicsFixture::SetBoxShape(float newHalfWidth, float newHalfHeight)
{
    DropShape();
    // A box is a polygon whose points stay null after DropShape. ApplyPoints goes by that to test
    // the half sizes, and AddPoint refuses to add to it.
    shape = PHYSICS_SHAPE_POLYGON;
    halfWidth = newHalfWidth;
    halfHeight = newHalfHeight;
}

void PhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    DropShape();
    shape = PHYSICS_SHAPE_EDGE;
    points = NewPoints(2);
    if (!points) return;
    points[0] = {x1, y1};
    points[1] = {x2, y2};
    pointCount = pointCapacity = 2;
}

void PhysicsFixture::SetPolygonShape()
{
    DropShape();
    shape = PHYSICS_SHAPE_POLYGON;
    // AddPoint does not grow a polygon's block, so kFirstCapacity must be no less than
    // kMaxPolygonPoints.
    points = NewPoints(kFirstCapacity);
    if (points) pointCapacity = kFirstCapacity;
}

void PhysicsFixture::SetChainShape(bool loop)
{
    DropShape();
    shape = PHYSICS_SHAPE_CHAIN;
    chainLoop = loop;
    points = NewPoints(kFirstCapacity);
    if (points) pointCapacity = kFirstCapacity;
}

bool PhysicsFixture::AddPoint(float x, float y)
{
    if (!points) return false;
    if (shape == PHYSICS_SHAPE_POLYGON) {
        if (pointCount >= kMaxPolygonPoints) return false;
        points[pointCount++] = {x, y};
        // Checked at each point, so the error comes with the point that breaks the shape. That
        // point stays stored even when false is returned.
        return CheckConvex();
    }
    if (shape != PHYSICS_SHAPE_CHAIN) return false;
    if (pointCount == pointCapacity) {
        const int32_t capacity = pointCapacity * 3 / 2;
        // A chain as long as an int holds is refused, not overflowed.
        if (capacity <= pointCapacity) return false;
        // On failure realloc leaves the old block valid, so points is replaced only once the new
        // one is known to exist.
        auto* grown = static_cast<PhysicsPoint*>(std::realloc(points, sizeof(PhysicsPoint) * static_cast<size_t>(capacity)));
        if (!grown) return false;
        points = grown;
        pointCapacity = capacity;
    }
    points[pointCount++] = {x, y};
    return true;
}

bool PhysicsFixture::CheckConvex() const
{
    const int32_t n = pointCount;
    // Two points or fewer have no turn to judge; ApplyPoints refuses them later as too few.
    if (n <= 2) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = (i + 1) % n;
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == k) continue;
            // The cross product tells on which side of the edge from i to k point j lies, and all
            // must lie on the same one. For (0,0), (1,0), (1,1) the first edge gives 1 and passes;
            // for (0,0), (1,1), (1,0) it gives -1 and is refused. Points in line give 0 and pass
            // here, being left to ApplyPoints; the small tolerance allows for rounding.
            const float c = (points[j].y - points[i].y) * (points[k].x - points[i].x) -
                            (points[j].x - points[i].x) * (points[k].y - points[i].y);
            if (c <= -0.00001f) {
                FatalRuntimeError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool PhysicsFixture::ApplyPoints(const char* objectName) const
{
    // Shapes of no size, or of points that make none, are refused here with
    // the reason, rather than by the library.
    const char* refusal = nullptr;
    if (shape == PHYSICS_SHAPE_CIRCLE) {
        if (!Physics_CircleUsable(radius)) refusal = "Degenerate circle shape fixture for %s";
    } else if (shape == PHYSICS_SHAPE_EDGE) {
        if (!Physics_ChainUsable(points, pointCount, false)) refusal = "Degenerate edge shape fixture for %s";
    } else if (shape == PHYSICS_SHAPE_POLYGON && !points) {
        if (!Physics_BoxUsable(halfWidth, halfHeight)) refusal = "Degenerate polygon shape fixture for %s";
    } else if (shape == PHYSICS_SHAPE_POLYGON) {
        if (pointCount <= 2)
            refusal = "Too few vertices in polygon shape fixture for %s";
        else if (!Physics_PolygonUsable(points, pointCount))  // welded or collinear points
            refusal = "Degenerate polygon shape fixture for %s";
    } else if (shape == PHYSICS_SHAPE_CHAIN) {
        // A loop needs three points to enclose anything, an open chain only two to make a segment.
        if (pointCount < (chainLoop ? 3 : 2))
            refusal = "Too few vertices in chain shape fixture for %s";
        else if (!Physics_ChainUsable(points, pointCount, chainLoop))
            refusal = "Degenerate chain shape fixture for %s";
    }
    if (!refusal) return true;
    ReportShape(refusal, objectName);
    return false;
}

PhysicsFixture* PhysicsFixture_Create()
{
    auto* fixture = new PhysicsFixture;
    // Counted up before use, so the first id is 1 and 0 is not handed out.
    fixture->id = ++s_lastId;
    Fixtures().Insert(fixture->id, fixture);
    return fixture;
}

PhysicsFixture* PhysicsFixture_Find(int32_t id) { return Fixtures().Find(id); }

// The fixture is deleted with its entry, so a pointer got earlier from PhysicsFixture_Find must
// not be used afterwards.
bool PhysicsFixture_Delete(int32_t id) { return Fixtures().Delete(id, HASH_DELETE_VALUE); }

int32_t PhysicsFixture_Count() { return Fixtures().count; }

void Physics_Reset()
{
    if (s_fixtures) s_fixtures->Clear(HASH_DELETE_VALUE);
    // Starting again at 1 is possible only because the table was just emptied; otherwise new ids
    // would meet old ones.
    s_lastId = 0;
    PhysicsJoint_Reset();
    Physics_ResetAssertReports();
}
