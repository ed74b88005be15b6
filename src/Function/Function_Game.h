/*
 * Declares the script-callable routines of the group together with the function that binds them to
 * their script names. The bodies share one shape, supplied by QS_BUILTIN: they read arguments by
 * index from args, act for self and other, and write an answer through result. Most are thin,
 * converting the arguments and handing the work to the world, motion or grid functions. A routine
 * becomes reachable from scripts through its row in the registration table, so a new one needs a
 * declaration here, a body and a row there.
 */
#pragma once
// The instance and motion group of built-ins ("Game.."): movement, place and
// collision queries, instances, rooms and the game. Results are reals;
// queries give an instance id or -4.
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

// A forward declaration is enough for pointers to instances; sources that read members such as id
// include World/Instance.h themselves.
class CInstance;

QS_BUILTIN(F_MoveRandom);
QS_BUILTIN(F_PlaceFree);
QS_BUILTIN(F_PlaceEmpty);
QS_BUILTIN(F_PlaceMeeting);
QS_BUILTIN(F_PlaceSnapped);
QS_BUILTIN(F_MoveSnap);
QS_BUILTIN(F_MoveTowardsPoint);
QS_BUILTIN(F_MoveContact);
QS_BUILTIN(F_MoveContactSolid);
QS_BUILTIN(F_MoveContactAll);
QS_BUILTIN(F_MoveOutsideSolid);
QS_BUILTIN(F_MoveOutsideAll);
// Registered for move_bounce as well as move_bounce_solid.
QS_BUILTIN(F_MoveBounceSolid);
QS_BUILTIN(F_MoveBounceAll);
QS_BUILTIN(F_MoveWrap);
QS_BUILTIN(F_DistanceToPoint);
QS_BUILTIN(F_DistanceToObject);
QS_BUILTIN(F_MpLinearStep);
QS_BUILTIN(F_MpLinearPath);
QS_BUILTIN(F_MpLinearStepObject);
QS_BUILTIN(F_MpLinearPathObject);
QS_BUILTIN(F_MpPotentialSettings);
QS_BUILTIN(F_MpPotentialStep);
QS_BUILTIN(F_MpPotentialPath);
QS_BUILTIN(F_MpPotentialStepObject);
QS_BUILTIN(F_MpPotentialPathObject);
QS_BUILTIN(F_MpGridCreate);
QS_BUILTIN(F_MpGridDestroy);
QS_BUILTIN(F_MpGridClearAll);
QS_BUILTIN(F_MpGridClearCell);
QS_BUILTIN(F_MpGridClearRectangle);
QS_BUILTIN(F_MpGridAddCell);
QS_BUILTIN(F_MpGridGetCell);
QS_BUILTIN(F_MpGridAddRectangle);
QS_BUILTIN(F_MpGridAddInstances);
QS_BUILTIN(F_MpGridPath);
QS_BUILTIN(F_MpGridDraw);
QS_BUILTIN(F_MpGridToDsGrid);
QS_BUILTIN(F_CollisionPoint);
QS_BUILTIN(F_CollisionRectangle);
QS_BUILTIN(F_CollisionCircle);
QS_BUILTIN(F_CollisionEllipse);
QS_BUILTIN(F_CollisionLine);
QS_BUILTIN(F_InstancePosition);
QS_BUILTIN(F_InstanceNearest);
QS_BUILTIN(F_InstanceFurthest);
QS_BUILTIN(F_InstancePlace);
QS_BUILTIN(F_PositionEmpty);
QS_BUILTIN(F_PositionMeeting);
// Answers -1 when nothing was created, as does F_InstanceCreateDepth; F_InstanceCreateLayer and
// F_InstanceCopy answer -4.
QS_BUILTIN(F_InstanceCreate);
QS_BUILTIN(F_InstanceCreateDepth);
QS_BUILTIN(F_InstanceCreateLayer);
QS_BUILTIN(F_InstanceCopy);
QS_BUILTIN(F_InstanceChange);
// Accepts a varying number of arguments and fills in defaults for those left out.
QS_BUILTIN(F_InstanceDestroy);
QS_BUILTIN(F_PositionDestroy);
QS_BUILTIN(F_PositionChange);
QS_BUILTIN(F_InstanceExists);
QS_BUILTIN(F_InstanceNumber);
QS_BUILTIN(F_InstanceFind);
QS_BUILTIN(F_InstanceIdGet);
QS_BUILTIN(F_InstanceSprite);
QS_BUILTIN(F_InstanceDeactivateAll);
QS_BUILTIN(F_InstanceDeactivateObject);
QS_BUILTIN(F_InstanceDeactivateRegion);
QS_BUILTIN(F_InstanceActivateAll);
QS_BUILTIN(F_InstanceActivateObject);
QS_BUILTIN(F_InstanceActivateRegion);
QS_BUILTIN(F_RoomGoto);
QS_BUILTIN(F_RoomGotoPrevious);
QS_BUILTIN(F_RoomGotoNext);
QS_BUILTIN(F_RoomPrevious);
QS_BUILTIN(F_RoomNext);
QS_BUILTIN(F_RoomRestart);
QS_BUILTIN(F_GameEnd);
QS_BUILTIN(F_GameRestart);
// Bound to two names with different argument counts, 2 and 1.
QS_BUILTIN(F_TransitionAnswer);
QS_BUILTIN(F_Sleep);
QS_BUILTIN(F_PointInRectangle);
QS_BUILTIN(F_PointInTriangle);
QS_BUILTIN(F_PointInCircle);
QS_BUILTIN(F_RectangleInRectangle);
QS_BUILTIN(F_RectangleInTriangle);
QS_BUILTIN(F_RectangleInCircle);

// Registers the group in its fixed order; instance_create only without the
// layer system. The saved-game rows are registered by their own module.
void InitGameFunctions();
