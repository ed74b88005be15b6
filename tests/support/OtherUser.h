#pragma once
// Tests that act as another user: root becomes kOtherUser (nobody), in a
// child or through setpriv. Their folders lie under ::testing::TempDir(),
// which a private TEST_TMPDIR can close to that user: they skip then.
#include <string>

#include <sys/types.h>

constexpr uid_t kOtherUser = 65534;

// Whether kOtherUser, without supplementary groups, may go through folder
// (every folder on its path); only root can become it to tell.
bool OtherUserMayEnter(const std::string& folder);
