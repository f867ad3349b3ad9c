// Runs the window tests inside a real application object under Xvfb.
#include "FileActionsFixture.h"
#include "GuiTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Fake applications, found the way the desktop finds any application: desktop
// files in the user's data folder. One opens .doc files; it writes its
// process id to $SAMEFOLD_TEST_RECORD.pid, then the arguments it gets, each
// ended by a NUL, to $SAMEFOLD_TEST_RECORD. The other
// opens .log files and runs only in a terminal, like a terminal editor
// ($SAMEFOLD_TEST_EDITOR names it); the tests make the recorder their
// terminal.
std::string RegisterFakeApplications()
{
    // Lower case only: the toolkit lower-cases the command it reads.
    const std::string home = "/tmp/samefold-xdg-" + std::to_string(getpid());
    std::filesystem::create_directories(home + "/applications");
    const std::string recorder = home + "/recorder";
    std::ofstream(recorder) << "#!/bin/sh\necho $$ > \"$SAMEFOLD_TEST_RECORD.pid\"\n"
                               "printf '%s\\0' \"$@\" > \"$SAMEFOLD_TEST_RECORD.part\"\n"
                               "mv \"$SAMEFOLD_TEST_RECORD.part\" \"$SAMEFOLD_TEST_RECORD\"\n";
    chmod(recorder.c_str(), 0755);
    std::ofstream(home + "/applications/samefold-test-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Samefold test viewer\nExec=" << recorder
        << " %f\nMimeType=application/msword;\n";
    const std::string editor = home + "/editor";
    std::ofstream(editor) << "#!/bin/sh\nexit 0\n";
    chmod(editor.c_str(), 0755);
    std::ofstream(home + "/applications/samefold-test-editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Samefold test editor\nExec=" << editor
        << " %f\nTerminal=true\nMimeType=text/x-log;\n"
           "[Desktop Action other]\nName=Another\nExec=" << editor << " --other %f\nTerminal=false\n";
    std::ofstream(home + "/applications/mimeapps.list")
        << "[Default Applications]\napplication/msword=samefold-test-viewer.desktop\n";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SAMEFOLD_TEST_EDITOR", editor.c_str(), 1);
    setenv("SAMEFOLD_TEST_RECORD", (home + "/record").c_str(), 1);
    return home;
}

}  // namespace

bool ProcessEnded(long pid)
{
    // The third field of the process's status line is its state; Z is a
    // child that has ended and waits to be reaped.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || line.compare(end + 1, 2, " Z") == 0;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::string xdgHome = RegisterFakeApplications();
    const int result = RunWindowTests(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(xdgHome, ignored);
    return result;
}
