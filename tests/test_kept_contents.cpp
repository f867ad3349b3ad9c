// The contents the classifier keeps of classes of copies: every one comes
// back exactly as it was kept, whatever was kept after it, and the budget
// and the size per content are held to the byte.
#include "search/KeptContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Content(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

}  // namespace

TEST(KeptContents, EveryContentComesBackAsKeptUntilTheBudgetIsSpent)
{
    // The budget is not a multiple of anything the region may round to.
    constexpr std::size_t kBudget = (3 << 20) + 5;
    KeptContents kept(kBudget, 1 << 20);
    std::vector<std::string> contents;
    std::size_t used = 0;
    std::uint32_t id = 0;
    // Sizes across page and huge-page edges, and an empty content.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4097),
                             std::size_t(1 << 20), std::size_t(1 << 20), std::size_t((1 << 20) - 8189)}) {
        contents.push_back(Content(size, static_cast<char>(id)));
        kept.Keep(id++, contents.back().data(), size);
        used += size;
    }
    ASSERT_EQ(kBudget, used + 1) << "the fixture fills the budget to one byte short";
    const std::string two(2, 'x');
    kept.Keep(id, two.data(), two.size());
    EXPECT_FALSE(kept.Find(id)) << "two bytes past the budget";
    const std::string one(1, 'y');
    kept.Keep(id, one.data(), one.size());
    ASSERT_TRUE(kept.Find(id)) << "the last byte of the budget";
    EXPECT_EQ("y", *kept.Find(id));
    for (std::uint32_t i = 0; i < contents.size(); ++i) {
        const auto found = kept.Find(i);
        ASSERT_TRUE(found) << "content " << i;
        EXPECT_TRUE(*found == contents[i]) << "content " << i << " of " << contents[i].size() << " bytes";
    }
}

TEST(KeptContents, AClassKeepsItsFirstContentAndNothingOverTheSizeEachIsKept)
{
    KeptContents kept(1 << 20, 100);
    const std::string first(50, 'a'), second(50, 'b'), large(101, 'c');
    kept.Keep(1, first.data(), first.size());
    kept.Keep(1, second.data(), second.size());
    kept.Keep(2, large.data(), large.size());
    ASSERT_TRUE(kept.Find(1));
    EXPECT_EQ(first, *kept.Find(1));
    EXPECT_FALSE(kept.Find(2));
    EXPECT_FALSE(kept.Find(3));
}
