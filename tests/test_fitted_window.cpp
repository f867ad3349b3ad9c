// What the window shows fits where it is shown: the status bar's second field
// holds its whole text at any width of the window, and a box naming a long
// path stays on the screen. The real window under Xvfb (a screen 1280 pixels
// wide), a real search of folders it may not read, and the box measured as
// GTK lays it out. Linux: the box is GTK's own, and reading past permissions
// is given up through Linux capabilities.
#include "BoxTextSupport.h"
#include "WindowFixture.h"

#include "mainwindow/ShowBox.h"
#include "results/BoxText.h"

#include <wx/gauge.h>
#include <wx/gdicmn.h>
#include <wx/tooltip.h>

#include <dlfcn.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// As root every file can be read. The search's threads get their powers from
// the thread that starts them: while this object lives the test's thread has
// given up reading past permissions, and a search started meanwhile is held
// to them as any user's would be.
class HeldToPermissions {
public:
    HeldToPermissions()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        m_held = syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_held)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_held = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~HeldToPermissions()
    {
        if (m_held)
            syscall(SYS_capset, &m_header, m_saved);
    }
    HeldToPermissions(const HeldToPermissions&) = delete;
    HeldToPermissions& operator=(const HeldToPermissions&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
};

// The size GTK gives a message box with this text, as wxGTK makes it: the
// message alone as the box's text, or the message and the extended message
// as its primary and secondary texts. The box is shown without its own loop
// and measured once it is on the screen. The toolkit's calls are taken from
// the GTK library the program already runs on, so the tests need no GTK
// headers.
wxSize NativeBoxSize(const wxMessageDialog& box)
{
    using NewDialog = void* (*)(void* parent, int flags, int type, int buttons, const char* format, ...);
    using SecondaryText = void (*)(void* dialog, const char* format, ...);
    using WidgetCall = void (*)(void* widget);
    using IsMapped = int (*)(void* widget);
    using GetSize = void (*)(void* window, int* width, int* height);
    const auto symbol = [](const char* name) {
        void* found = dlsym(RTLD_DEFAULT, name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    };
    const auto newDialog = reinterpret_cast<NewDialog>(symbol("gtk_message_dialog_new"));
    const auto secondary = reinterpret_cast<SecondaryText>(symbol("gtk_message_dialog_format_secondary_text"));
    const auto showAll = reinterpret_cast<WidgetCall>(symbol("gtk_widget_show_all"));
    const auto destroy = reinterpret_cast<WidgetCall>(symbol("gtk_widget_destroy"));
    const auto isMapped = reinterpret_cast<IsMapped>(symbol("gtk_widget_get_mapped"));
    const auto getSize = reinterpret_cast<GetSize>(symbol("gtk_window_get_size"));
    if (!newDialog || !secondary || !showAll || !destroy || !isMapped || !getSize)
        return wxSize();
    // GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK.
    void* dialog = newDialog(nullptr, 1, 3, 1, "%s", static_cast<const char*>(box.GetMessage().utf8_str()));
    if (!box.GetExtendedMessage().empty())
        secondary(dialog, "%s", static_cast<const char*>(box.GetExtendedMessage().utf8_str()));
    showAll(dialog);
    PumpUntil([&] { return isMapped(dialog) != 0; }, 5000);
    Pump(100);
    wxSize size;
    getSize(dialog, &size.x, &size.y);
    destroy(dialog);
    return size;
}

}  // namespace

class FittedWindowTest : public WindowTest {
protected:
    wxStatusBar* Bar() const { return m_window->GetStatusBar(); }

    // At each width of the window, the narrowest it can be made among them,
    // the second field is as wide as its text and lies between the first
    // field and the gauge's, inside the bar.
    void ExpectSecondFieldShowsItsText()
    {
        const wxString text = Bar()->GetStatusText(1);
        ASSERT_FALSE(text.empty());
        const int extent = Bar()->GetTextExtent(text).x;
        // 1 pixel asks for the narrowest window the frame allows.
        for (int width : {800, 1280, 1}) {
            m_window->SetSize(wxSize(width, 600));
            Pump(50);
            SCOPED_TRACE(testing::Message() << "window " << m_window->GetSize().x << " wide (asked " << width
                                            << "), text " << extent << " pixels: " << text.ToStdString());
            wxRect first, second, gauge;
            ASSERT_TRUE(Bar()->GetFieldRect(0, first));
            ASSERT_TRUE(Bar()->GetFieldRect(1, second));
            ASSERT_TRUE(Bar()->GetFieldRect(2, gauge));
            EXPECT_GE(second.width, extent);
            EXPECT_LE(first.GetRight(), second.GetLeft());
            EXPECT_LE(second.GetRight(), gauge.GetLeft());
            EXPECT_LE(gauge.GetRight(), Bar()->GetClientSize().x);
            // The gauge stays in its field, whatever the second one's width.
            EXPECT_TRUE(gauge.Contains(Find<wxGauge>(ID_PROGRESS_GAUGE)->GetRect()))
                << "gauge at " << Find<wxGauge>(ID_PROGRESS_GAUGE)->GetRect().x;
        }
    }
};

// The figures of a large search, as the window writes them while it runs and
// once it is paused or stopped.
TEST_F(FittedWindowTest, TheSecondFieldHoldsLongFiguresWholeAtEveryWidth)
{
    for (const char* figures : {"1,234,567 of 12,345,678 files, about 1 h 59 min left",
                                "Stopped at 12,345,678 of 12,345,678 files", "Paused: 1,234,567 files"}) {
        Bar()->SetStatusText(figures, 1);
        ExpectSecondFieldShowsItsText();
    }
}

// Folders the search could not read are counted after the figures, and the
// tooltip names the first; with a long name, its text can wrap.
TEST_F(FittedWindowTest, WhatCouldNotBeReadIsShownWholeAndItsTooltipCanWrap)
{
    m_volumes.File("a", "pair");
    m_volumes.File("b", "pair");
    std::vector<wxString> locked;
    for (char letter : {'x', 'y'}) {
        const wxString name = "locked-" + wxString(letter, 200);
        locked.push_back(m_volumes.Dir(name));
        chmod(locked.back().fn_str(), 0);
    }
    {
        HeldToPermissions held;
        SearchAndWait(Report(1, 2));
    }
    EXPECT_EQ("1 group, 4 bytes in copies; 2 files or folders could not be read", Bar()->GetStatusText(1));
    ExpectSecondFieldShowsItsText();

    ASSERT_TRUE(Bar()->GetToolTip());
    const wxString tip = Bar()->GetToolTipText();
    const wxString named = Visible(tip);
    EXPECT_TRUE(named == "Cannot read the folder \"" + locked[0] + "\"." ||
                named == "Cannot read the folder \"" + locked[1] + "\".")
        << named;
    EXPECT_LE(LongestRun(tip), kBoxRunLength) << tip;
}

// The box of a file that could not be opened, for a path of 5,000 bytes
// whose folders have the longest names a file system takes.
TEST_F(FittedWindowTest, ABoxWithALongPathIsNoWiderThanTheScreen)
{
    wxString path;
    for (int part = 0; path.length() < 5000; ++part)
        path += "/" + wxString(wxUniChar('a' + part % 26), 255);
    const wxString text = wxString::Format("%s could not be opened.\n\nThe file is no longer there.", path);
    wxSize size;
    wxString shown;
    wxTEST_DIALOG(ShowBox(text, "Samefold", wxOK | wxICON_ERROR),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      shown = box->GetMessage();
                      size = NativeBoxSize(*box);
                  }, wxID_OK));
    EXPECT_EQ(text, Visible(shown)) << "the box reads as the text it was given";
    const int screen = wxGetDisplaySize().x;
    EXPECT_EQ(1280, screen);
    EXPECT_GT(size.x, 0);
    EXPECT_LE(size.x, screen) << "the box is " << size.x << " pixels wide";
}
