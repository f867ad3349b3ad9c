#include "platform/LargeRegion.h"

#include <windows.h>

namespace platform {

// Windows gives large pages only to accounts holding the "Lock pages in
// memory" right, and commits them at once: ordinary pages, committed now
// and backed by memory as they are first written, serve everyone.
LargeRegion::LargeRegion(std::size_t size) : m_size(size)
{
    if (size == 0)
        return;
    m_mapping = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    m_mappingSize = size;
    m_data = static_cast<unsigned char*>(m_mapping);
}

LargeRegion::~LargeRegion()
{
    if (m_mapping)
        VirtualFree(m_mapping, 0, MEM_RELEASE);
}

}  // namespace platform
