// Runs the window tests of the Windows build inside a real application
// object, under Wine and Xvfb.
//
// Open File asks the shell, which finds a type's program in the registry.
// The main registers .doc files to open with this very program, which,
// started with --samefold-record, is the recorder the Linux main makes as a
// shell script: it writes its process id to %SAMEFOLD_TEST_RECORD%.pid,
// then the arguments it got, in UTF-8 and each ended by a NUL, to
// %SAMEFOLD_TEST_RECORD%, and ends.
#include "FileActionsFixture.h"
#include "GuiTestSupport.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msw/registry.h>

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kRecordSwitch[] = L"--samefold-record";
constexpr wchar_t kProgId[] = L"SamefoldTest.Viewer";

std::string Utf8(const std::wstring& text)
{
    return wxString(text.c_str(), text.size()).utf8_str().data();
}

// A path too long for the shell reaches the viewer by its short name; the
// recorder writes what file it was given, in the long form the tests know.
// Any other argument is written as it came.
std::wstring LongForm(const std::wstring& argument)
{
    if (argument.find(L'~') == std::wstring::npos || argument.size() < 3 || argument[1] != L':')
        return argument;
    // Without the long-path prefix: with it, Wine hands the path back as it
    // came.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetLongPathNameW(argument.c_str(), buffer.data(), buffer.size());
    if (length == 0 || length >= buffer.size())
        return argument;
    return std::wstring(buffer.data(), length);
}

// The recorder's whole life; false when this run is not the recorder.
bool RecordArguments(int& status)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return false;
    const bool recorder = count >= 2 && std::wstring(arguments[1]) == kRecordSwitch;
    if (recorder) {
        std::vector<wchar_t> buffer(32768);
        const DWORD length = GetEnvironmentVariableW(L"SAMEFOLD_TEST_RECORD", buffer.data(), buffer.size());
        const std::wstring record(buffer.data(), length);
        std::ofstream(std::filesystem::path(record + L".pid")) << GetCurrentProcessId() << "\n";
        {
            std::ofstream out(std::filesystem::path(record + L".part"), std::ios::binary);
            for (int i = 2; i < count; ++i)
                out << Utf8(LongForm(arguments[i])) << '\0';
        }
        status = MoveFileExW((record + L".part").c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
    }
    LocalFree(arguments);
    return recorder;
}

std::wstring ThisProgram()
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), buffer.size());
    return std::wstring(buffer.data(), length);
}

// The registration, under the user's classes (which Windows merges into
// HKEY_CLASSES_ROOT) and, where the system does not merge them (Wine),
// under HKEY_CLASSES_ROOT itself. Several test programs run at once in one
// Wine prefix and each registers itself, under a program name of its own;
// whichever registered last is started, with the environment, and so the
// record file, of the program that opens. One that ends removes its own
// name and, when the type names it, hands the type on to another test
// program's name still registered: one ending never unregisters another
// still running.
class FakeViewer {
public:
    FakeViewer() : m_progId(wxString::Format("%s.%lu", kProgId, static_cast<unsigned long>(GetCurrentProcessId())))
    {
        Register(wxRegKey::HKCU, "Software\\Classes\\");
        if (Named(wxRegKey::HKCR, "") != m_progId) {
            Register(wxRegKey::HKCR, "");
            m_inRoot = true;
        }
    }
    ~FakeViewer()
    {
        Unregister(wxRegKey::HKCU, "Software\\Classes\\");
        if (m_inRoot)
            Unregister(wxRegKey::HKCR, "");
    }

private:
    // Silent: before and after the application object, a logged error
    // would open a box no hook answers.
    static void Set(wxRegKey::StdKey root, const wxString& key, const wxString& value)
    {
        wxRegKey entry(root, key);
        if (entry.Create())
            entry.SetValue(wxString(), value);
    }
    // The program name the type's entry gives; empty when there is none.
    static wxString Named(wxRegKey::StdKey root, const wxString& base)
    {
        wxLogNull quiet;
        wxRegKey type(root, base + ".doc");
        wxString progId;
        if (!type.Exists() || !type.QueryValue(wxString(), progId))
            return wxString();
        return progId;
    }
    void Register(wxRegKey::StdKey root, const wxString& base) const
    {
        wxLogNull quiet;
        const wxString program(ThisProgram());
        Set(root, base + m_progId + "\\shell\\open\\command",
            "\"" + program + "\" " + wxString(kRecordSwitch) + " \"%1\"");
        // A picture of the type as Windows names it: a library and the
        // index of an icon in it.
        std::vector<wchar_t> system(MAX_PATH);
        const UINT length = GetSystemDirectoryW(system.data(), system.size());
        Set(root, base + m_progId + "\\DefaultIcon", wxString(system.data(), length) + "\\shell32.dll,1");
        // Last, so that the type never names a program not yet complete.
        Set(root, base + ".doc", m_progId);
    }
    // The type is handed on before this program's name goes, so that an
    // Open in another test program never finds the type naming a program
    // with no command.
    void Unregister(wxRegKey::StdKey root, const wxString& base) const
    {
        wxLogNull quiet;
        if (Named(root, base) == m_progId) {
            const wxString other = OtherViewer(root, base);
            if (other.empty())
                wxRegKey(root, base + ".doc").DeleteSelf();
            else
                Set(root, base + ".doc", other);
        }
        wxRegKey(root, base + m_progId).DeleteSelf();
    }
    // Another test program's name under `base`; empty when there is none.
    wxString OtherViewer(wxRegKey::StdKey root, const wxString& base) const
    {
        wxRegKey classes(root, base);
        wxString name;
        long index = 0;
        const wxString prefix = wxString(kProgId) + ".";
        for (bool more = classes.GetFirstKey(name, index); more; more = classes.GetNextKey(name, index))
            if (name.StartsWith(prefix) && name != m_progId)
                return name;
        return wxString();
    }

    wxString m_progId;
    bool m_inRoot = false;
};

// The toolkit draws a picture control itself, rather than leave it to the
// system's control, when the common controls are older than version 6. Wine
// reports 5.81 whatever the manifest asks for. Drawn by hand, the empty
// picture the window shows for a missing picture file asserts in the
// toolkit's drawing code; the system's control draws nothing, and so does
// the program's release build, whose assertions are off.
bool EmptyPictureDrawnByHand(const wxString& file, const wxString& condition)
{
    return wxApp::GetComCtl32Version() < 600 && file.EndsWith("msw/dc.cpp") && condition.Contains("bmp.IsOk()");
}

}  // namespace

bool ProcessEnded(long pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

int main(int argc, char** argv)
{
    int status = 0;
    if (RecordArguments(status))
        return status;
    ::testing::InitGoogleTest(&argc, argv);
    // Outlives the viewer, which is ended before the folder goes.
    const TempDir records;
    const std::wstring record = (records.Path() + "\\record").ToStdWstring();
    SetEnvironmentVariableW(L"SAMEFOLD_TEST_RECORD", record.c_str());
    FakeViewer viewer;
    return RunWindowTests(argc, argv, EmptyPictureDrawnByHand);
}
