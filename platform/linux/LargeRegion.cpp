#include "platform/LargeRegion.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t kHugePage = 2 << 20;

}  // namespace

LargeRegion::LargeRegion(std::size_t size) : m_size(size)
{
    if (size == 0)
        return;
    // One huge page more than asked for, so that the region can start on a
    // huge page's boundary: the kernel only backs aligned 2 MiB with one.
    // MAP_NORESERVE: nothing is committed until it is written.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    m_mappingSize = rounded + kHugePage;
    void* mapping = mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
    if (mapping == MAP_FAILED)
        return;
    m_mapping = mapping;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    m_data = reinterpret_cast<unsigned char*>(aligned);
    // Only a hint: where transparent huge pages are off, the region is
    // backed page by page as any other memory.
    madvise(m_data, rounded, MADV_HUGEPAGE);
}

LargeRegion::~LargeRegion()
{
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
}

}  // namespace platform
