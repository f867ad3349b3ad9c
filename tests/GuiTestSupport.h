// The real window and dialogs under Xvfb. Modal boxes are answered through
// the toolkit's modal-dialog hook; one that no test expected fails the test
// and is cancelled instead of blocking.
#pragma once

#include "BoxTextSupport.h"

#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <functional>

class StrictModalHook;
#define wxTEST_DIALOG_HOOK_CLASS StrictModalHook
#include <wx/testing.h>

class StrictModalHook : public wxTestingModalHook {
public:
    StrictModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : wxTestingModalHook(file, line, func)
    {
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.ToStdString(); }
};

// A message box with exactly this text and caption; answered with `answer`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& message, const wxString& caption, long style, int answer = wxID_OK)
        : m_message(message), m_caption(caption), m_style(style), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(m_message.ToStdString(), Visible(dialog->GetMessage()).ToStdString());
        EXPECT_EQ(m_caption.ToStdString(), dialog->GetTitle().ToStdString());
        const long mask = wxOK | wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_MASK;
        EXPECT_EQ(m_style & mask, dialog->GetMessageDialogStyle() & mask) << m_message.ToStdString();
        return m_answer;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_style;
    int m_answer;
};

// Any modal dialog of type T; `act` runs on it, then it returns `answer`.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    explicit ExpectDialog(std::function<void(T*)> act, int answer = wxID_CANCEL) : m_act(std::move(act)), m_answer(answer)
    {
    }

protected:
    int OnInvoked(T* dialog) const override
    {
        m_act(dialog);
        return m_answer;
    }

private:
    std::function<void(T*)> m_act;
    int m_answer;
};

// Runs the event loop's pending work until `done` or the time runs out.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000);
void Pump(int milliseconds = 50);

// A copy of the program's data files in a folder of the test's own.
void CopyProgramData(const wxString& to);

// An assertion of the toolkit's own that a system's test main knows to be
// harmless there, told by the toolkit's source file and the condition: true
// lets it pass.
using KnownAssertion = std::function<bool(const wxString& file, const wxString& condition)>;

// The body of a window test program: a real application object, an
// assertion handler that fails the test on any assertion but the known ones,
// and a hook that fails any modal dialog no test expected, then every test.
// Returns the tests' exit status.
int RunWindowTests(int argc, char** argv, KnownAssertion known = {});
