// Cases that depend on the generator's process-wide state as it is at process start. ctest runs
// every case in a process of its own; a binary run whole (one process for all its cases) gives
// every case after the first the generator's state as at process start again.
#pragma once

#include "UniformGenerator.h"
#include "internal/RandomUniformState.h"

#include <gtest/gtest.h>

class FreshProcess : public testing::Test {
protected:
    void SetUp() override { random_uniform_internals::processTable() = ShuffleTable{}; }
};
