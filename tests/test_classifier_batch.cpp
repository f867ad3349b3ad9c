// A batch of files read together: each file gets exactly what the classifier
// will need of it and that it can trust (its head, or its whole content when
// it is a likely copy), nothing from a read that did not end where the size
// said, and the first file of a size is indexed under its own bytes only.
#include "ClassifierPartsSupport.h"
#include "search/ReadBatch.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

struct BatchCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    // The size of each of these files was met before the batch, first by
    // that file: with a second file already (`indexed`), and with copies
    // kept (`copies`).
    struct Earlier {
        const char* file;
        bool indexed;
        bool copies;
    };
    std::vector<Earlier> earlier;
    // The batch, in walk order.
    std::vector<const char*> batch;
    // Files that grew after they were examined.
    std::vector<const char*> grown;
    // Per file of the batch: '-' nothing, 'h' its head, 'w' its whole content.
    const char* views;
    // The files whose heads the batch hands on as the first of their sizes.
    std::vector<const char*> firstHeads;
};

void PrintTo(const BatchCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kLarge = Bytes(5000, 1);
const std::string kLargeTwin = kLarge.substr(0, 4999) + "!";

const BatchCase kCases[] = {
    {"AFileOfANewSizeIsNotRead", {{"a", "abc"}}, {}, {"a"}, {}, "-", {}},
    {"TwoOfASizeBothGetTheirHeads", {{"a", "abc"}, {"b", "abd"}, {"c", "zz"}}, {}, {"a", "b", "c"}, {}, "hh-",
     {"a"}},
    {"ALargeFileGetsItsPrefixOnly", {{"a", kLarge}, {"b", kLargeTwin}}, {}, {"a", "b"}, {}, "hh", {"a"}},
    // A later file of the size must not stand in for the first, or the
    // first would be indexed under the later one's content.
    {"AFirstFileThatGrewHasNoHeadAndNoStandIn", {{"a", "abc"}, {"b", "abd"}}, {}, {"a", "b"}, {"a"}, "-h", {}},
    {"ASecondFileThatGrewHasNoHead", {{"a", "abc"}, {"b", "abd"}}, {}, {"a", "b"}, {"b"}, "h-", {"a"}},
    {"TheFirstOfAnEarlierSizeIsReadWithTheBatch", {{"first", "abc"}, {"b", "abd"}}, {{"first", false, false}},
     {"b"}, {}, "h", {"first"}},
    {"AnIndexedSizeNeedsNoFirstHead", {{"first", "abc"}, {"b", "abd"}}, {{"first", true, false}}, {"b"}, {}, "h",
     {}},
    {"ALikelyCopyIsReadWhole", {{"first", kLarge}, {"b", kLargeTwin}}, {{"first", true, true}}, {"b"}, {}, "w", {}},
    {"ALikelyCopyThatGrewIsNotTaken", {{"first", kLarge}, {"b", kLargeTwin}}, {{"first", true, true}}, {"b"}, {"b"},
     "-", {}},
};

class BatchTest : public ClassifierPartsTest, public ::testing::WithParamInterface<BatchCase> {};

}  // namespace

TEST_P(BatchTest, EachFileGetsWhatItNeedsAndCanTrust)
{
    const BatchCase& row = GetParam();
    std::map<std::string, std::string> contents;
    for (const auto& [name, content] : row.files) {
        Write(name, content);
        contents[name] = content;
    }
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder(Root(), platform::FileId());
    for (const BatchCase::Earlier& earlier : row.earlier) {
        bool fresh = false;
        ClassIndex::SizeEntry& entry = index.AddSize(contents[earlier.file].size(), fresh);
        entry.alone = index.Remember(0, folder, earlier.file);
        entry.indexed = earlier.indexed;
        entry.copies = earlier.copies;
    }
    std::vector<std::unique_ptr<FoundFile>> found;
    std::vector<FoundFile*> batch;
    for (const char* name : row.batch) {
        found.push_back(Found(name, found.size()));
        batch.push_back(found.back().get());
    }
    for (const char* name : row.grown)
        Append(name, "+");

    SearchCounters counters;
    ReadBatch reader(counters);
    const ReadBatch::View* views = reader.Read(batch.data(), batch.size(), index);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::string& content = contents[row.batch[i]];
        SCOPED_TRACE(row.batch[i]);
        const char expected = row.views[i];
        ASSERT_EQ(expected == 'h', views[i].head != nullptr);
        ASSERT_EQ(expected == 'w', views[i].whole != nullptr);
        if (views[i].head) {
            EXPECT_EQ(content.substr(0, ClassIndex::kPrefixSize), *views[i].head);
        }
        if (views[i].whole) {
            EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(views[i].whole), content.size()));
        }
    }
    std::string head;
    for (const char* name : row.firstHeads) {
        const std::string& content = contents[name];
        ASSERT_TRUE(reader.TakeFirstHead(content.size(), head)) << name;
        EXPECT_EQ(content.substr(0, ClassIndex::kPrefixSize), head) << name;
        EXPECT_FALSE(reader.TakeFirstHead(content.size(), head)) << "handed out once";
    }
    for (const auto& [name, content] : row.files)
        EXPECT_FALSE(reader.TakeFirstHead(content.size(), head)) << name;
    // A batch that needs nothing of its files opens none of them.
    const bool needsNothing =
        std::string(row.views).find_first_not_of('-') == std::string::npos && row.grown.empty() && row.firstHeads.empty();
    EXPECT_EQ(needsNothing, counters.bytesRead.load() == 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST_F(ClassifierPartsTest, WholeContentsBeyondTheBatchsRoomAreLeftToTheClassifier)
{
    // Likely copies of a piece each: the room holds seven of them, with the
    // byte past each end asked for.
    const std::string content = Bytes(1 << 20, 2);
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder(Root(), platform::FileId());
    Write("first", content);
    bool fresh = false;
    ClassIndex::SizeEntry& entry = index.AddSize(content.size(), fresh);
    entry.alone = index.Remember(0, folder, "first");
    entry.indexed = entry.copies = true;
    std::vector<std::unique_ptr<FoundFile>> found;
    std::vector<FoundFile*> batch;
    for (int i = 0; i < 9; ++i)
        Write("copy" + std::to_string(i), content);
    for (int i = 0; i < 9; ++i) {
        found.push_back(Found("copy" + std::to_string(i), i));
        batch.push_back(found.back().get());
    }
    SearchCounters counters;
    ReadBatch reader(counters);
    const ReadBatch::View* views = reader.Read(batch.data(), batch.size(), index);
    std::string kinds;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        kinds += views[i].whole ? 'w' : views[i].head ? 'h' : '-';
        if (views[i].whole) {
            EXPECT_EQ(0, std::memcmp(content.data(), views[i].whole, content.size())) << i;
        }
    }
    EXPECT_EQ("wwwwwww--", kinds);
}

TEST_F(ClassifierPartsTest, NothingOfABatchOutlivesTheNextOne)
{
    Write("a", "abc");
    Write("b", "abd");
    Write("c", "wxyz");
    Write("d", "oth!");
    ClassIndex index;
    SearchCounters counters;
    ReadBatch reader(counters);
    auto a = Found("a"), b = Found("b"), c = Found("c"), d = Found("d");
    FoundFile* first[] = {a.get(), b.get()};
    const ReadBatch::View* views = reader.Read(first, 2, index);
    ASSERT_TRUE(views[0].head && views[1].head);
    // A file without its folder is never read, even with a size to share.
    d->where.reset();
    FoundFile* second[] = {c.get(), d.get()};
    views = reader.Read(second, 2, index);
    EXPECT_FALSE(views[0].head || views[0].whole || views[1].head || views[1].whole);
    std::string head;
    EXPECT_FALSE(reader.TakeFirstHead(3, head)) << "the first batch's first head";
}
