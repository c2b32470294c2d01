// circle-area-cli: the estimation on a terminal. One run per COUNT argument, in order, in one
// process, so the runs continue the generator's sequence exactly as clicks on Run do.

#include "CommandLine.h"

#ifndef CIRCLE_AREA_VERSION
#error "CIRCLE_AREA_VERSION comes from the project's version in CMake"
#endif

int main(int argc, char **argv)
{
    CommandLineTool tool;
    tool.version = CIRCLE_AREA_VERSION;
    return commandLineMain(argc, argv, tool);
}
