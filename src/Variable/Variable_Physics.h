#pragma once
// The phy_ variables: an instance's physics body in room units (pixels,
// degrees, steps) over the current room's world. Reads and writes fail for
// an instance without a body (or whose world is gone) and, for values in
// pixels, in a room without a world; the contact points read the collision
// event being run.

// Registers the 28 variables: the 13 that can be set, then the 15 read-only.
void Variable_AddPhysics();
