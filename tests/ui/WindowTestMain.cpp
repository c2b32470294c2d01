// The main of the window tests: the program's own application object, so that errors take the
// same path through its event handling as in the program.
#include "Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases (ctest does, to find them) needs no window system.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication application(argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
