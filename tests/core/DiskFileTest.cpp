#include "core/DiskFile.h"

#include <gtest/gtest.h>

namespace {

// The null device opens, and the system gives it a size, so only the
// Windows branch's check of the handle's type refuses it.
TEST(DiskFile, RefusesTheNullDevice)
{
    DiskFile file;
    EXPECT_EQ(file.Open("NUL", 1u << 20), DiskFileState::Refused);
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
