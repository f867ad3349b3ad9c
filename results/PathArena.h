// The full paths of the files a search has shown, kept compactly for the
// result tree, which may show a hundred thousand of them: about one byte per
// character where the toolkit's strings take four, and no allocation per
// path. A path comes back exactly as it went in, whatever it holds:
// unpaired surrogates and the code units a name that was valid in no
// encoding became are kept as they are, so what a command acts on is the
// path the search recorded, never a converted neighbour of it.
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PathArena {
public:
    // Where one path lies; valid until Clear or the arena's end.
    using Handle = const unsigned char*;

    PathArena() = default;
    PathArena(const PathArena&) = delete;
    PathArena& operator=(const PathArena&) = delete;

    Handle Add(const wxString& path);
    static wxString Get(Handle path);
    // The same path's wide units into `units`, which a caller reading many
    // paths reuses, sparing the two allocations of a wxString each.
    static void Read(Handle path, std::wstring& units);
    // Forgets every path; their handles must not be used any more.
    void Clear();
    // What the stored paths take, in bytes, for the benchmark.
    std::size_t Bytes() const { return m_bytes; }

private:
    unsigned char* Room(std::size_t size);

    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    // The free end of the last block.
    unsigned char* m_free = nullptr;
    std::size_t m_left = 0;
    std::size_t m_bytes = 0;
};
