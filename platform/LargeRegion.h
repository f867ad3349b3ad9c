// Memory for data that grows to megabytes and stays until the end.
#pragma once

#include <cstddef>

namespace platform {

// Address space reserved at once, readable and writable, backed by memory
// only where it has been written, and given back whole when the region
// goes. On Linux it is laid out for huge pages: one page fault brings in
// 2 MiB instead of 4 KiB, which matters on virtual machines, where each
// fault can cost ten microseconds. Data() is null when the system refused
// the reservation. One owner; not shared between threads by itself.
class LargeRegion {
public:
    explicit LargeRegion(std::size_t size);
    ~LargeRegion();
    LargeRegion(const LargeRegion&) = delete;
    LargeRegion& operator=(const LargeRegion&) = delete;

    unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_data ? m_size : 0; }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    // What the system handed out, which may start before m_data.
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
};

}  // namespace platform
