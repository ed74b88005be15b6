#pragma once
// The skeleton built-ins: animations, tracks, frames, skins and slot
// attachments of the calling instance's skeleton.

void InitSkeletonFunctions();
