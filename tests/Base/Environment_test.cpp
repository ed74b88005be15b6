/*
 * Checks that reading an environment variable returns a separate copy the caller frees, and null
 * for an unset variable or a null name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Base/MemoryManager.h"
#include "Base/Environment.h"

namespace QS_FILE_ID {

TEST(PlatformEnvironment, ReturnsAnOwnedCopyOrNull)
{
    ::setenv("QS_TEST_VARIABLE", "h\xC3\xA9llo w\xC3\xB6rld", 1);
    char* value = Platform_GetEnvironmentVariable("QS_TEST_VARIABLE");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), "h\xC3\xA9llo w\xC3\xB6rld");
    // A different address proves the copy: the environment's own text may change or vanish with a
    // later setenv.
    EXPECT_NE(value, std::getenv("QS_TEST_VARIABLE"));
    QS_FREE(value);

    ::setenv("QS_TEST_VARIABLE", "", 1);
    value = Platform_GetEnvironmentVariable("QS_TEST_VARIABLE");
    ASSERT_NE(value, nullptr) << "set but empty is not unset";
    EXPECT_EQ(std::string(value), "");
    // The empty string is an allocation too and has to be freed like any other.
    QS_FREE(value);

    ::unsetenv("QS_TEST_VARIABLE");
    EXPECT_EQ(Platform_GetEnvironmentVariable("QS_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(Platform_GetEnvironmentVariable(nullptr), nullptr);
}

}  // namespace QS_FILE_ID
