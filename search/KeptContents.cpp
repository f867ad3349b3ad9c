/*
 * Packs contents end to end in one region, none moved or dropped later, and finds them again by
 * class through stored offsets.
 */
#include "search/KeptContents.h"

#include <cstring>

KeptContents::KeptContents(std::size_t budget, std::size_t mostEach) : m_region(budget), m_mostEach(mostEach) {}

void KeptContents::Keep(std::uint32_t classId, const void* bytes, std::size_t size)
{
    // Where the region could not be had, its size is 0 and nothing is kept.
    if (size > m_mostEach || size > m_region.Size() - m_used || m_spans.count(classId))
        return;
    // An empty content skips the copy but still gets a span, so Find gives an empty view for it,
    // not nullopt.
    if (size > 0)
        std::memcpy(m_region.Data() + m_used, bytes, size);
    m_spans.emplace(classId, Span{m_used, size});
    m_used += size;
}

std::optional<std::string_view> KeptContents::Find(std::uint32_t classId) const
{
    const auto span = m_spans.find(classId);
    if (span == m_spans.end())
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(m_region.Data()) + span->second.offset, span->second.size);
}
