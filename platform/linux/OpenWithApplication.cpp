// Through GIO, as the desktop opens a file: the application the user's
// associations (mimeapps.list) or the desktop entries set for the file's
// type. GIO expands the entry's command and starts the program in a
// terminal when the entry asks for one, or reports that it found none. When
// GIO knows no application, the desktop's own opener (xdg-open) is asked,
// which may know more (a desktop's own opener, $BROWSER).
#include "platform/OpenWithApplication.h"

#include "platform/Paths.h"
#include "platform/linux/DesktopExec.h"
#include "platform/linux/GlibOwners.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <wx/process.h>
#include <wx/utils.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

namespace platform {

namespace {


struct ApplicationsFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ApplicationsPtr = std::unique_ptr<GList, ApplicationsFree>;

// Only a missing path counts: a file that cannot be looked at (a folder on
// the way that may not be searched) is left to the application to judge.
bool Gone(const std::string& bytes)
{
    struct stat facts;
    return lstat(bytes.c_str(), &facts) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// As the desktop judges it: from the name, and from the first bytes where
// the name leaves doubt; from the name alone when the file cannot be read.
TextPtr ContentType(GFile* file, const std::string& bytes)
{
    ObjectPtr<GFileInfo> info(g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info && g_file_info_get_content_type(info.get()))
        return TextPtr(g_strdup(g_file_info_get_content_type(info.get())));
    return TextPtr(g_content_type_guess(bytes.c_str(), nullptr, 0, nullptr));
}

bool TakesFileNameSafely(GAppInfo* application)
{
    // An application with no command line (started over D-Bus) is handed
    // the file's address as a value, never through a shell-like line.
    const char* line = g_app_info_get_commandline(application);
    return line == nullptr || FileCodesStandAlone(line);
}

wxString NameOf(GAppInfo* application)
{
    const char* name = g_app_info_get_name(application);
    return name ? wxString::FromUTF8(name) : wxString();
}

// Hears how the desktop's opener ended. It lives until then and deletes
// itself.
class OpenerWatch : public wxProcess {
public:
    explicit OpenerWatch(LateOpenFailure late) : m_late(std::move(late)) {}

    void OnTerminate(int, int status) override
    {
        const LateOpenFailure late = std::move(m_late);
        delete this;
        if (status == 0 || !late)
            return;
        // The opener's status for "no application knows this type".
        constexpr int kNoApplicationStatus = 3;
        OpenOutcome outcome;
        outcome.kind = status == kNoApplicationStatus ? OpenOutcome::Kind::NoApplication
                                                      : OpenOutcome::Kind::OpenerFailed;
        late(outcome);
    }

private:
    LateOpenFailure m_late;
};

OpenOutcome OpenWithDesktopOpener(const std::string& bytes, LateOpenFailure late)
{
    OpenOutcome outcome;
    const TextPtr opener(g_find_program_in_path("xdg-open"));
    if (!opener) {
        outcome.kind = OpenOutcome::Kind::NoApplication;
        return outcome;
    }
    // The path as one argument, no shell between.
    const char* const arguments[] = {opener.get(), bytes.c_str(), nullptr};
    auto* watch = new OpenerWatch(std::move(late));
    if (wxExecute(arguments, wxEXEC_ASYNC, watch) == 0) {
        delete watch;
        outcome.kind = OpenOutcome::Kind::Failed;
        outcome.application = wxString(opener.get(), *wxConvFileName);
    }
    return outcome;
}

}  // namespace

OpenOutcome OpenWithApplication(const wxString& path, LateOpenFailure late)
{
    OpenOutcome outcome;
    const std::string bytes = PathBytes(path);
    if (bytes.empty() || Gone(bytes)) {
        outcome.kind = OpenOutcome::Kind::Gone;
        return outcome;
    }

    const ObjectPtr<GFile> file(g_file_new_for_path(bytes.c_str()));
    const TextPtr type = ContentType(file.get(), bytes);
    ObjectPtr<GAppInfo> application(type ? g_app_info_get_default_for_type(type.get(), FALSE) : nullptr);
    if (!application)
        return OpenWithDesktopOpener(bytes, std::move(late));

    if (!TakesFileNameSafely(application.get())) {
        // Another application registered for the type, in the order the
        // desktop would offer them; the one set for it is never started.
        const ApplicationsPtr all(g_app_info_get_all_for_type(type.get()));
        GAppInfo* safe = nullptr;
        for (GList* entry = all.get(); entry && !safe; entry = entry->next)
            if (TakesFileNameSafely(G_APP_INFO(entry->data)))
                safe = G_APP_INFO(entry->data);
        if (!safe) {
            outcome.kind = OpenOutcome::Kind::Unsafe;
            outcome.application = NameOf(application.get());
            return outcome;
        }
        application.reset(G_APP_INFO(g_object_ref(safe)));
    }

    GList files{};
    files.data = file.get();
    GError* raw = nullptr;
    if (!g_app_info_launch(application.get(), &files, nullptr, &raw)) {
        const ErrorPtr error(raw);
        outcome.kind = OpenOutcome::Kind::Failed;
        outcome.application = NameOf(application.get());
        if (error)
            outcome.error = wxString::FromUTF8(error->message);
    }
    return outcome;
}

}  // namespace platform
