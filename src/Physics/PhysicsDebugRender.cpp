// The library's debug drawing in room pixels through the primitive drawer.
#include <algorithm>
#include <cmath>

#include "Graphics/Graphics_Primitive.h"
#include "Physics/PhysicsBody.h"
#include "Physics/Physics_Box2D.h"

namespace {
// Components 0..1 as bytes; 1 (and above) is 255, not 256 wrapped to 0.
void SetColour(const b2Color& c)
{
    // 0.5 gives 128, and a component below 0 gives 0.
    auto byte = [](float v) { return static_cast<int>(std::clamp(v * 256.0f, 0.0f, 255.0f)); };
    GR_Draw_SetColour(Colour_MakeRGB(byte(c.r), byte(c.g), byte(c.b)));
}
}  // namespace

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    // The scale is metres per pixel, so its inverse turns metres into pixels: at a scale of 0.1, a
    // vertex at 2.5 m is drawn at 25.
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        // The remainder joins the last vertex to the first: with four, the edge from 3 goes to 0.
        const b2Vec2& b = vertices[(i + 1) % count];
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    // A fan around vertex 0, which fills the shape because the library's polygons are convex. Four
    // vertices give the triangles 0-1-2 and 0-2-3; fewer than three give none.
    for (int32 i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                         vertices[i + 1].x * k, vertices[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    const float k = 1.0f / m_world->scale;
    SetColour(colour);
    // The ellipse is given by the corners of its bounding box; the last argument asks for the
    // outline, where DrawSolidCircle passes false to fill it.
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
    // The axes are 0.4 m long in the world, so they grow with the scale: at 10 pixels to the metre
    // they take 4 pixels.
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

// Sets no colour, so everything here comes out in the drawer's current one. Edge and chain
// fixtures match neither shape test and are not drawn.
void PhysicsBody::DrawDebug(float k) const
{
    const b2Body* b = LibBody(body);
    const b2Transform& xf = b->GetTransform();
    auto line = [k](const b2Vec2& p, const b2Vec2& q) { GR_Draw_Line(p.x * k, p.y * k, q.x * k, q.y * k); };
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            GR_Draw_Ellipse((xf.p.x - r) * k, (xf.p.y - r) * k, (xf.p.x + r) * k, (xf.p.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // The vertices are stored in the body's frame; b2Mul turns and shifts them to where
            // the body now is.
            for (int32 i = 0; i < polygon->m_count; ++i)
                line(b2Mul(xf, polygon->m_vertices[i]), b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]));
        }
    }
    // A joint is listed by both of its bodies, so drawing both bodies runs this twice for it.
    for (const b2JointEdge* e = b->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        switch (j->GetType()) {
        case e_revoluteJoint: {
            const float ax = a.x * k, ay = a.y * k;
            // The 2 is added after scaling, so the cross stays 4 pixels wide at any scale.
            GR_Draw_Line(ax - 2, ay - 2, ax + 2, ay + 2);
            GR_Draw_Line(ax - 2, ay + 2, ax + 2, ay - 2);
            break;
        }
        // The line runs to the position of the body being drawn, so each of the two bodies gives
        // its own line.
        case e_prismaticJoint: line(a, xf.p); break;
        case e_distanceJoint: line(a, j->GetAnchorB()); break;
        case e_pulleyJoint: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(j);
            // Each body draws the rope on its own side, from its anchor to the ground anchor above
            // it; the line between the ground anchors is drawn for either.
            if (j->GetBodyA() == b)
                line(a, pulley->GetGroundAnchorA());
            else
                line(j->GetAnchorB(), pulley->GetGroundAnchorB());
            line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
            break;
        }
        default: break;
        }
    }
}
