// Limits on a test process that a real machine can impose (Linux, as root).
#pragma once

#include <string>

// The test process in a task group of its own (Linux, as root), whose
// limit the test sets; the process goes back where it was when the object
// goes.
class TaskLimit {
public:
    TaskLimit();
    ~TaskLimit();
    TaskLimit(const TaskLimit&) = delete;
    TaskLimit& operator=(const TaskLimit&) = delete;
    bool Made() const { return m_made; }
    // Room for `more` tasks beside those running now.
    bool AllowMore(int more);
    void Lift();

private:
    bool Write(const std::string& file, const std::string& text);

    std::string m_group;
    bool m_made = false;
};
