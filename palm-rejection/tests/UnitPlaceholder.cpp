#include <gtest/gtest.h>
TEST(Unit, Placeholder) {}
