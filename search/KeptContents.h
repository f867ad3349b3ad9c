// The contents of classes of identical files, kept in memory once a class's
// second member joined, so that later members compare with them rather than
// with the first member read again. Classifier thread only.
#pragma once

#include "platform/LargeRegion.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

class KeptContents {
public:
    // Up to `budget` bytes in all, no content over `mostEach`. The budget is
    // reserved as address space at once and backed by memory only as it
    // fills, in large pages where the system allows: every page of it is
    // written once, and a fault per small page is what keeping used to cost.
    KeptContents(std::size_t budget, std::size_t mostEach);

    // Keeps the content of `classId` unless it is too large, the budget is
    // spent, or the class has one kept already.
    void Keep(std::uint32_t classId, const void* bytes, std::size_t size);
    // Valid as long as this object.
    std::optional<std::string_view> Find(std::uint32_t classId) const;

private:
    struct Span {
        std::size_t offset;
        std::size_t size;
    };
    platform::LargeRegion m_region;
    const std::size_t m_mostEach;
    std::size_t m_used = 0;
    std::unordered_map<std::uint32_t, Span> m_spans;
};
