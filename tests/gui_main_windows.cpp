// Runs the window tests of the Windows build inside a real application
// object, under Wine and Xvfb. The Linux main also registers a fake
// application for Open File through the desktop's files, which Windows keeps
// in its registry instead; the tests that need it stay on Linux.
#include "GuiTestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RunWindowTests(argc, argv);
}
