// Cases that start the program's window: the first window the application object creates in a
// process is its main window for the rest of the process. ctest runs every case in a process of
// its own; in a binary run whole, such a case after another skips, and says why.
#pragma once

#include "Application.h"

#include <gtest/gtest.h>

class ProgramWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (Application->MainForm() != nullptr)
            GTEST_SKIP() << "this case starts the program's window, once a process, and an "
                            "earlier case of this process has: run it on its own (ctest does), "
                            "e.g. with --gtest_filter";
    }
};
