// The one box that ends Remove Marked and Undo Removal: what was done, how
// many files were left and why, counted by reason, and the first few of them
// by path. No display. GUI thread.
#pragma once

#include "results/MarkedRemoval.h"

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class RemovalReport {
public:
    enum class Kind {
        Trash,
        Permanent,
        PutBack,
    };
    // How many files the box names one by one.
    static constexpr std::size_t kNamed = 5;

    explicit RemovalReport(Kind kind) : m_kind(kind) {}

    void AddDone(std::uint64_t bytes);
    // A marked file that was no longer there: nothing was done to it.
    void AddGone() { ++m_gone; }
    // A file left as it was; for Kind::PutBack the reason is not counted,
    // only the result's words are given.
    void AddLeft(const wxString& path, LeftReason reason, const RemovalResult& result);
    void SetNotTried(std::size_t count) { m_notTried = count; }

    wxString Text() const;

    // Why one file was left, in words that follow its path and a colon.
    static wxString FileReason(LeftReason reason, const RemovalResult& result);
    // Why a file could not be put back, as PutBackFromTrash said.
    static wxString PutBackReason(const RemovalResult& result);

private:
    Kind m_kind;
    std::size_t m_done = 0;
    std::uint64_t m_bytes = 0;
    std::size_t m_gone = 0;
    std::size_t m_notTried = 0;
    std::array<std::size_t, 5> m_byReason{};
    std::size_t m_left = 0;
    std::vector<wxString> m_named;
};
