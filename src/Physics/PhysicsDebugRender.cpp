// The library's debug drawing in room pixels through the primitive drawer.
#include <algorithm>
#include <cmath>

#include "Graphics/Graphics_Primitive.h"
#include "Physics/Physics_Box2D.h"

namespace {
// Components 0..1 as bytes; 1 (and above) is 255, not 256 wrapped to 0.
void SetColour(const b2Color& c)
{
    auto byte = [](float v) { return static_cast<int>(std::clamp(v * 256.0f, 0.0f, 255.0f)); };
    GR_Draw_SetColour(Colour_MakeRGB(byte(c.r), byte(c.g), byte(c.b)));
}
}  // namespace

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        const b2Vec2& b = vertices[(i + 1) % count];
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    for (int32 i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                         vertices[i + 1].x * k, vertices[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    GR_Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                    (centre.y + radius) * k, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    GR_Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                    (centre.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    const float k = 1.0f / m_world->scale;
    const b2Vec2 p = transform.p;
    const b2Vec2 x = p + 0.4f * transform.q.GetXAxis(), y = p + 0.4f * transform.q.GetYAxis();
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    GR_Draw_SetColour(0xFF0000);
    GR_Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    GR_Draw_Point(p.x * k, p.y * k);
}
