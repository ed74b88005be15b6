#pragma once
// The skeleton draw built-ins: a skeleton sprite drawn at a frame or a time,
// an instance's skeleton drawn as a copy, and bounding-box outlines.

void InitSkeletonDrawFunctions();
