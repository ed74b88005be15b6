#pragma once
// Code indices of the skeleton test runner's game module.
enum SkeletonCode : int {
    SKELETON_CREATE,  // skeleton_animation_set("walk"); writes the page texture and the frame count
    SKELETON_STEP,    // ends the game after step 45
    SKELETON_UPDATE,  // Animation Update: writes image_index and the track frame
    SKELETON_EVENT,   // Animation Event: writes the event_data map's values
    // Game code that replaces or frees the skeleton being posed, from either skeleton event:
    SKELETON_SWAP,     // sprite_index goes between sprites 0 and 1 (both skeletons)
    SKELETON_PLAIN,    // sprite_index becomes sprite 2 (no skeleton)
    SKELETON_DESTROY,  // instance_destroy()
    SKELETON_CHANGE,   // instance_change(the object of sprite 2, false)
    SKELETON_PROBE,    // Step: collision_point on the instance itself, which poses its skeleton
    SKELETON_REPORT,   // Step of a controller: at step 40 writes the instances of each object and the swaps
    SKELETON_CODE_COUNT
};

// The object that SKELETON_CHANGE turns instances into, and the id of the
// instance whose sprite SKELETON_REPORT writes.
constexpr int kSkeletonPlainObject = 6;
constexpr int kSkeletonPlainOnKey = 100002;
