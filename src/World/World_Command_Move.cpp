// Movement commands: random free places, snapping, aiming, moving to contact
// and out of collisions, bouncing and wrapping around the room.
#include <cmath>
#include <cstdint>

#include "Base/Random.h"
#include "Sprite/Sprite_Main.h"
#include "World/Instance.h"
#include "World/Room_Class.h"
#include "World/World_Command.h"

namespace {
constexpr float kPi = 3.1415927f;
// Bounds the search of Move_Random, so a room with no free place ends it after 100 draws.
constexpr int32_t kRandomTries = 100;
constexpr int32_t kDefaultSteps = 1000;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Halves away from zero.
double Nearest(double v) { return std::round(v); }

// Place_Empty counts every findable instance as an obstacle, Place_Free just the solid ones. Both
// put self back after the test, so asking never moves it.
bool Free(CInstance* self, float x, float y, bool againstAll)
{
    return againstAll ? Place_Empty(self, x, y) : Place_Free(self, x, y);
}

// Step count of the contact and outside moves; NaN counts as no maximum.
int32_t Steps(float maximum)
{
    // Written as a negation because comparisons with NaN are false: NaN, zero and negative values
    // all end up here.
    if (!(maximum > 0.0f)) return kDefaultSteps;
    const double n = Nearest(maximum);
    // The cast is undefined for values beyond int32_t, so large maxima are capped first. A maximum
    // of 2.5 gives 3 steps and 0.4 gives none.
    return n >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(n);
}

bool HasShape(const CInstance* self) { return Sprite_Exists(self->sprite_index) || Sprite_Exists(self->mask_index); }

// A random integer in [low, high); low when the range is empty, so the
// modulus is never zero or negative.
double RandomIn(double low, double high)
{
    const double width = high - low;
    // The negated test also sends a NaN width to low. Widths under 1 must stop here, since they
    // would truncate to a zero modulus.
    if (!(width >= 1.0)) return low;
    const uint64_t range = width >= 4294967295.0 ? 4294967295u : static_cast<uint64_t>(width);
    return low + static_cast<double>(Random_Next() % range);
}
}  // namespace

// Draws up to 100 candidate positions and takes the first one free of solid instances. If none is
// free, the instance stays where it was.
void Move_Random(CInstance* self, int32_t hsnap, int32_t vsnap)
{
    if (!self || !Run_Room) return;
    double xLow = 0, xHigh = Run_Room->width, yLow = 0, yHigh = Run_Room->height;
    if (HasShape(self)) {
        // The limits below are offsets from the box edges, so a stale box would shift the whole
        // range.
        if (self->m_bboxDirty) self->ComputeBoundingBox(true);
        // The limits keep the box inside the room. With x = 100, a box from 84 to 115 and a room
        // 640 wide, xLow is 16 and xHigh is 640 + 100 - 115 = 625, so the draw is 16 to 624 and
        // the right edge reaches 639 at most.
        xLow = Nearest(static_cast<double>(self->x) - self->bbox_left);
        xHigh = Nearest(Run_Room->width + static_cast<double>(self->x) - self->bbox_right);
        yLow = Nearest(static_cast<double>(self->y) - self->bbox_top);
        yHigh = Nearest(Run_Room->height + static_cast<double>(self->y) - self->bbox_bottom);
    }
    for (int32_t i = 0; i < kRandomTries; ++i) {
        double px = RandomIn(xLow, xHigh);
        double py = RandomIn(yLow, yHigh);
        // Rounds down to the grid: 75 with a snap of 32 becomes 64. A snap of zero or less leaves
        // the axis alone and also avoids the division.
        if (hsnap > 0) px = hsnap * std::floor(px / hsnap);
        if (vsnap > 0) py = vsnap * std::floor(py / vsnap);
        if (Place_Free(self, static_cast<float>(px), static_cast<float>(py))) {
            self->SetPosition(static_cast<float>(px), static_cast<float>(py));
            return;
        }
    }
}

// Goes to the nearest grid point without any collision test. With a snap of 32, x = 47 goes to 32
// and x = 48 to 64. An axis whose snap is zero or less keeps its value.
void Move_Snap(CInstance* self, float hsnap, float vsnap)
{
    if (!self) return;
    float x = self->x, y = self->y;
    if (hsnap > 0) x = static_cast<float>(Nearest(x / hsnap) * hsnap);
    if (vsnap > 0) y = static_cast<float>(Nearest(y / vsnap) * vsnap);
    self->SetPosition(x, y);
}

void Move_TowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!self) return;
    // The offset to the point is written as the velocity to give the direction; its length is just
    // the distance. The wanted speed therefore has to be set last.
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

// Walks in steps of one unit and stops at the last free position before contact. An instance that
// already collides at its start does not move; Move_Outside handles that case.
void Move_Contact(CInstance* self, float direction, float maximum, bool againstAll)
{
    if (!self) return;
    const int32_t steps = Steps(maximum);
    // Room y grows downwards, so the sine is negated: direction 90 gives dx near 0 and dy = -1,
    // which is up.
    const float dx = std::cos(Radians(direction)), dy = -std::sin(Radians(direction));
    if (!Free(self, self->x, self->y, againstAll)) return;
    for (int32_t i = 0; i < steps; ++i) {
        const float nx = self->x + dx, ny = self->y + dy;
        // The next position is tested before it is taken, so the walk never ends inside an
        // obstacle.
        if (!Free(self, nx, ny, againstAll)) return;
        self->SetPosition(nx, ny);
    }
}

// The reverse of Move_Contact: steps while the current position is blocked. A free instance does
// not move, and one that is still blocked when the steps run out stays at the last position
// reached.
void Move_Outside(CInstance* self, float direction, float maximum, bool againstAll)
{
    if (!self) return;
    const int32_t steps = Steps(maximum);
    const float dx = std::cos(Radians(direction)), dy = -std::sin(Radians(direction));
    for (int32_t i = 0; i < steps && !Free(self, self->x, self->y, againstAll); ++i)
        self->SetPosition(self->x + dx, self->y + dy);
}

// Reverses or reflects the motion when the next step is blocked. The simple form flips speed
// components; the advanced form estimates the surface from the blocked directions around the
// current one.
void Move_Bounce(CInstance* self, bool advanced, bool againstAll)
{
    if (!self) return;
    bool stuck = false;
    // An instance already inside an obstacle first goes back to its previous position, so the
    // tests below start from there. The advanced form also remembers this as a reason to bounce.
    if (!Free(self, self->x, self->y, againstAll)) {
        self->SetPosition(self->xprevious, self->yprevious);
        stuck = true;
    }
    const float x0 = self->x, y0 = self->y;
    if (!advanced) {
        const bool h = Free(self, x0 + self->hspeed, y0, againstAll);
        const bool v = Free(self, x0, y0 + self->vspeed, againstAll);
        const bool d = Free(self, x0 + self->hspeed, y0 + self->vspeed, againstAll);
        if (!h && !v) {
            self->SetHSpeed(-self->hspeed);
            self->SetVSpeed(-self->vspeed);
        } else if (!h) {
            self->SetHSpeed(-self->hspeed);
        } else if (!v) {
            self->SetVSpeed(-self->vspeed);
        } else if (!d) {
            self->SetHSpeed(-self->hspeed);
            self->SetVSpeed(-self->vspeed);
        }
        return;
    }
    // The search runs on a ten-degree grid: direction 94 becomes 90 and 95 becomes 100.
    const float d0 = static_cast<float>(Nearest(self->direction / 10.0f) * 10.0);
    // Tests one step of the current speed at the given angle, always from the same start position
    // x0, y0.
    const auto freeAt = [&](float angle) {
        const float r = Radians(angle);
        return Free(self, x0 + std::cos(r) * self->speed, y0 - std::sin(r) * self->speed, againstAll);
    };
    float a = d0, b = d0;
    // Turns one way, then the other, until a free direction is found; a and b then enclose the
    // blocked fan. Thirty-five steps of ten degrees go round to just short of the start direction.
    for (int32_t n = 1; n <= 35; ++n) {
        a = d0 - 10.0f * n;
        if (freeAt(a)) break;
        stuck = true;
    }
    for (int32_t n = 1; n <= 35; ++n) {
        b = d0 + 10.0f * n;
        if (freeAt(b)) {
            // Nothing was blocked on either side and the start position was free, so there is no
            // surface to bounce off and the direction stays.
            if (!stuck) return;
            break;
        }
        stuck = true;
    }
    // The middle of a and b points into the surface, and this mirrors d0 about it. For d0 = 30
    // against a vertical wall with a = -90 and b = 90, the result is 150. If all directions are
    // blocked, a and b cancel out and the motion reverses.
    self->SetDirection(a + b + 180.0f - d0);
}

void Move_Wrap(CInstance* self, bool horizontal, bool vertical, float margin)
{
    if (!self || !Run_Room) return;
    float x = self->x, y = self->y;
    if (horizontal) {
        // One span is the room plus the margin on both sides. With width 640 and margin 16 it is
        // 672, so x = -17 comes back at 655.
        const float span = static_cast<float>(Run_Room->width) + 2 * margin;
        if (x < -margin) x += span;
        if (x > static_cast<float>(Run_Room->width) + margin) x -= span;
    }
    if (vertical) {
        const float span = static_cast<float>(Run_Room->height) + 2 * margin;
        if (y < -margin) y += span;
        if (y > static_cast<float>(Run_Room->height) + margin) y -= span;
    }
    self->SetPosition(x, y);
}

// Wraps by the scaled sprite size, which counts as zero without a sprite. In a room 640 wide with
// a sprite 32 wide, x = -1 moving left goes to 671, and x = 640 moving right goes to -32.
void Move_WrapBySprite(CInstance* self, bool horizontal, bool vertical)
{
    if (!self || !Run_Room) return;
    const CSprite* sprite = Sprite_Get(self->sprite_index);
    const float w = sprite ? static_cast<float>(sprite->width) * self->image_xscale : 0.0f;
    const float h = sprite ? static_cast<float>(sprite->height) * self->image_yscale : 0.0f;
    const float width = static_cast<float>(Run_Room->width), height = static_cast<float>(Run_Room->height);
    float x = self->x, y = self->y;
    if (horizontal) {
        // The direction of motion is part of the test: an instance just moved beyond the right
        // edge is still going left, so the other branch does not send it straight back.
        if (self->hspeed < 0 && x < 0) x += width + w;
        else if (self->hspeed > 0 && x >= width) x -= width + w;
    }
    if (vertical) {
        if (self->vspeed < 0 && y < 0) y += height + h;
        else if (self->vspeed > 0 && y >= height) y -= height + h;
    }
    self->SetPosition(x, y);
}
