// Cases that depend on the generator's state at process start. ctest runs every case in a
// process of its own; running the whole binary at once would share the state between cases,
// so such a case refuses to run second.
#pragma once

#include <gtest/gtest.h>

class FreshProcess : public testing::Test {
protected:
    void SetUp() override
    {
        static int casesInThisProcess = 0;
        ASSERT_EQ(++casesInThisProcess, 1)
            << "this case needs the generator as it is at process start: run it on its own "
               "(ctest does), e.g. with --gtest_filter";
    }
};
