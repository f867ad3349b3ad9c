// Runs the window tests inside a real application object under Xvfb.
#include "FileActionsFixture.h"
#include "GuiTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// A fake desktop, found the way the desktop finds applications: desktop
// entries, their index (mimeinfo.cache, which the system builds from the
// entries' MimeType lines) and the user's defaults (mimeapps.list) in the
// user's folders, plus two types of the tests' own in the user's MIME
// database. GIO reads these folders once, at its first look, and the paths
// of them once the toolkit has asked GLib: so all of it is in place, and
// the environment says where, before the toolkit starts. Nothing changes
// them afterwards: the tests never wait for GIO to notice a change. The
// system's folders (XDG_DATA_DIRS) stay, for the MIME database and the
// icons; the user's folders come before them, and no system entry knows the
// tests' own types.
//
// The applications:
// - a viewer for .doc (application/msword);
// - a terminal editor for .log (text/x-log), which the desktop starts in a
//   terminal;
// - for .rtf (application/rtf) an unsafe viewer, set as the default, whose
//   command puts the file name inside a shell string, and a safe one;
// - for .sfunsafe (application/x-samefold-unsafe) only the unsafe viewer;
// - for .sfnone (application/x-samefold-none) nothing at all.
// Each is the recorder: it writes its process id to
// $SAMEFOLD_TEST_RECORD.pid, then the arguments it gets, each ended by a
// NUL, to $SAMEFOLD_TEST_RECORD. The safe viewer's first argument is --safe.
//
// Beside them, `terminal` stands in for a terminal that takes the command to
// run as one string after -e (xfce4-terminal, mate-terminal, terminator) and
// as separate words after -x; it records its own arguments to
// $SAMEFOLD_TEST_RECORD.terminal. The tests put it on PATH under a
// terminal's name.
std::string RegisterFakeApplications()
{
    const std::string home = "/tmp/samefold-xdg-" + std::to_string(getpid());
    const std::string data = home + "/data";
    const std::string config = home + "/config";
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(data + "/mime/packages");
    std::filesystem::create_directories(config);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("SAMEFOLD_TEST_RECORD", (home + "/record").c_str(), 1);

    // Only the shell's own commands and absolute paths: the terminal tests
    // leave nothing else on PATH.
    const std::string recorder = home + "/recorder";
    Write(recorder,
          "#!/bin/sh\necho $$ > \"$SAMEFOLD_TEST_RECORD.pid\"\n"
          "printf '%s\\0' \"$@\" > \"$SAMEFOLD_TEST_RECORD.part\"\n"
          "/bin/mv \"$SAMEFOLD_TEST_RECORD.part\" \"$SAMEFOLD_TEST_RECORD\"\n",
          0755);
    Write(home + "/terminal",
          "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$SAMEFOLD_TEST_RECORD.terminal\"\n"
          "set -f\n"
          "case \"$1\" in\n"
          "-x) shift; exec \"$@\" ;;\n"
          "-e) [ $# -eq 2 ] && exec $2 ;;\n"
          "esac\n"
          "exit 1\n",
          0755);

    const std::string applications = data + "/applications/";
    const auto entry = [&](const std::string& file, const std::string& name, const std::string& exec,
                           const std::string& more) {
        Write(applications + file, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more);
    };
    entry("samefold-test-viewer.desktop", "Samefold test viewer", recorder + " %f", "MimeType=application/msword;\n");
    // The keys of an action are not the entry's.
    entry("samefold-test-editor.desktop", "Samefold test editor", recorder + " %f",
          "Terminal=true\nMimeType=text/x-log;\n[Desktop Action other]\nName=Another\nExec=" + recorder +
              " --other %f\nTerminal=false\n");
    entry("samefold-test-unsafe.desktop", "Samefold unsafe viewer", "sh -c \"" + recorder + " '%f'\"",
          "MimeType=application/rtf;application/x-samefold-unsafe;\n");
    entry("samefold-test-safe.desktop", "Samefold safe viewer", recorder + " --safe %f", "MimeType=application/rtf;\n");
    Write(applications + "mimeinfo.cache",
          "[MIME Cache]\n"
          "application/msword=samefold-test-viewer.desktop;\n"
          "text/x-log=samefold-test-editor.desktop;\n"
          "application/rtf=samefold-test-unsafe.desktop;samefold-test-safe.desktop;\n"
          "application/x-samefold-unsafe=samefold-test-unsafe.desktop;\n");
    Write(config + "/mimeapps.list",
          "[Default Applications]\n"
          "application/msword=samefold-test-viewer.desktop\n"
          "text/x-log=samefold-test-editor.desktop\n"
          "application/rtf=samefold-test-unsafe.desktop\n"
          "application/x-samefold-unsafe=samefold-test-unsafe.desktop\n");

    Write(data + "/mime/packages/samefold-test.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"application/x-samefold-none\"><comment>Nothing opens this</comment>"
          "<glob pattern=\"*.sfnone\"/></mime-type>\n"
          "  <mime-type type=\"application/x-samefold-unsafe\"><comment>Only an unsafe viewer opens this</comment>"
          "<glob pattern=\"*.sfunsafe\"/></mime-type>\n"
          "</mime-info>\n");
    // The system's database has an index, and where one folder has an index
    // the folders without one are not read: the user's folder gets its own.
    // Its output would mix with the list of tests that CTest reads.
    const std::string update = "update-mime-database " + data + "/mime >/dev/null";
    if (std::system(update.c_str()) != 0)
        std::fprintf(stderr, "could not run %s: the tests of unknown types will fail\n", update.c_str());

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
