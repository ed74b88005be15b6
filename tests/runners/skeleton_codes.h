#pragma once
// Code indices of the skeleton test runner's game module.
enum SkeletonCode : int {
    SKELETON_CREATE,  // skeleton_animation_set("walk"); writes the page texture and the frame count
    SKELETON_STEP,    // ends the game after step 45
    SKELETON_UPDATE,  // Animation Update: writes image_index and the track frame
    SKELETON_EVENT,   // Animation Event: writes the event_data map's values
    SKELETON_CODE_COUNT
};
