// The help window and the About box.
#include "WindowFixture.h"

#include "dialogs/AboutSamefold.h"
#include "dialogs/HelpDialog.h"

#include <wx/html/htmlwin.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Destroy() on a top-level window only queues it for deletion, so a closed help window can stay in
// wxTopLevelWindows for a while. The IsBeingDeleted() test keeps such a window out of the count.
std::vector<HelpDialog*> HelpWindows()
{
    std::vector<HelpDialog*> windows;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* help = dynamic_cast<HelpDialog*>(window); help && !help->IsBeingDeleted())
            windows.push_back(help);
    return windows;
}

// Looks at direct children only and takes the first static bitmap; null when there is none, so
// callers assert on the result before using it.
wxStaticBitmap* Logo(wxWindow* dialog)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            return bitmap;
    return nullptr;
}

}  // namespace

TEST_F(WindowTest, EachHelpCommandOpensItsOwnModelessWindow)
{
    Command(ID_SHOW_HELP);
    Command(ID_TOOL_HELP);
    Pump(100);
    const std::vector<HelpDialog*> windows = HelpWindows();
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(2u, windows.size());
    EXPECT_NE(windows[0], windows[1]);
    // The vector is a snapshot of the window list, so destroying windows inside the loop does not
    // disturb the iteration.
    for (HelpDialog* help : windows) {
        EXPECT_TRUE(help->IsShown());
        EXPECT_FALSE(help->IsModal());
        EXPECT_EQ("Help Samefold", help->GetTitle());
        EXPECT_TRUE(help->GetHtmlWindow()->GetOpenedPage().EndsWith("help.html"));
        EXPECT_TRUE(help->GetHtmlWindow()->ToText().Contains("Delete Copies"));
        // Opens at its view's size, which the user may enlarge but not shrink.
        EXPECT_EQ(help->GetMinSize(), help->GetSize());
        help->Destroy();
    }
    // Gives the event loop time to carry out the queued deletions before the fixture is torn down.
    Pump(50);
}

TEST_F(WindowTest, AboutBoxShowsLogoNameAndLink)
{
    // The hook runs the lambda in place of the modal loop, so Command returns without a user. A
    // failed ASSERT leaves only the lambda, and the LoadPicture check after it still runs.
    wxTEST_DIALOG(Command(ID_SHOW_ABOUT), ExpectDialog<AboutSamefold>([](AboutSamefold* about) {
                      EXPECT_EQ("About Samefold", about->GetTitle());
                      EXPECT_EQ(*wxWHITE, about->GetBackgroundColour());
                      wxStaticBitmap* logo = Logo(about);
                      ASSERT_TRUE(logo);
                      EXPECT_TRUE(logo->GetBitmap().IsOk());
                      // wxDynamicCast gives null both for a missing window and for one of another
                      // class, so the assertion covers both.
                      auto* link = wxDynamicCast(about->FindWindow("hyperlink"), wxHyperlinkCtrl);
                      ASSERT_TRUE(link);
                      EXPECT_EQ(AboutSamefold::kSiteAddress, link->GetURL());
                      auto* licence = wxDynamicCast(about->FindWindow("licenceText"), wxStaticText);
                      ASSERT_TRUE(licence);
                      EXPECT_TRUE(licence->GetLabel().Contains("MIT licence")) << licence->GetLabel();
                      EXPECT_TRUE(about->FindWindow(ID_BUTTON_CLOSE));
                  }));
    EXPECT_FALSE(AboutSamefold::LoadPicture("SamefoldLogo.png").IsOk());
}

TEST_F(WindowWithoutDataTest, HelpWithoutItsPageOpensEmptyAndQuietly)
{
    Command(ID_SHOW_HELP);
    Pump(100);
    const std::vector<HelpDialog*> windows = HelpWindows();
    ASSERT_EQ(1u, windows.size());
    // Trim() drops trailing white space, so a page holding nothing but blanks or line ends counts
    // as empty.
    EXPECT_TRUE(windows[0]->GetHtmlWindow()->ToText().Trim().empty());
    // The client size is checked with no page loaded, so it must not depend on the page's content.
    EXPECT_EQ(wxSize(702, 652), windows[0]->GetClientSize());
    windows[0]->Destroy();
    Pump(50);
}

TEST_F(WindowWithoutDataTest, AboutWithoutTheLogoKeepsAnEmptySpace)
{
    wxTEST_DIALOG(Command(ID_SHOW_ABOUT), ExpectDialog<AboutSamefold>([](AboutSamefold* about) {
                      wxStaticBitmap* logo = Logo(about);
                      // The control must exist even though its bitmap is invalid: it is what holds
                      // the 64 by 64 space.
                      ASSERT_TRUE(logo);
                      EXPECT_FALSE(logo->GetBitmap().IsOk());
                      EXPECT_EQ(wxSize(64, 64), logo->GetSize());
                  }));
}
