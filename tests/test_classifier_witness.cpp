// The witness of a class: a comparison says Equal only for the same bytes in
// files still as they were read, the class's digest is made of exactly those
// bytes, the quick hashes of a difference are those a later file's own
// whole-content hash finds again, and a first member that is gone or in
// another state gives way to the second member, or to nobody.
#include "ClassifierPartsSupport.h"
#include "platform/Md5.h"
#include "search/Witness.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Comparison = Witness::Comparison;

std::string Md5Of(const std::string& bytes)
{
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.FinishHex().ToStdString();
}

class WitnessTest : public ClassifierPartsTest {
protected:
    void SetUp() override { m_hasherThread = std::thread([this] { m_hasher.Run(); }); }
    void TearDown() override
    {
        m_hasher.Finish();
        m_hasherThread.join();
    }

    // Puts another file in the place of `name`, as an editor's save does.
    void Replace(const std::string& name, const std::string& content)
    {
        Write(name + ".new", content);
        ASSERT_EQ(0, std::rename((Root() + "/" + name + ".new").c_str(), (Root() + "/" + name).c_str()));
    }
    // A class whose only member is `name`, as the classifier makes it.
    std::uint32_t ClassOf(const std::string& name, std::uint64_t size)
    {
        if (!m_folderKnown) {
            m_folderNumber = m_index.AddFolder(Root(), platform::FileId());
            m_folderKnown = true;
        }
        return m_index.NewClass(m_index.Remember(0, m_folderNumber, name), ClassIndex::Key{size, 0});
    }
    // What the classifier records of a second member that compared equal.
    void NoteSecond(std::uint32_t classId, const std::string& name)
    {
        Witness::Proof& proof = m_witness.ProofOf(classId);
        proof.hasSecond = true;
        proof.second = m_index.Remember(1, m_folderNumber, name);
        proof.secondState = Found(name)->facts;
        ++m_index.Class(classId).members;
    }
    Comparison CompareWith(std::uint32_t classId, const std::string& name, Witness::Hashes* hashes = nullptr)
    {
        const auto found = Found(name);
        platform::OpenFile file;
        EXPECT_TRUE(Witness::OpenFound(*found, file)) << name;
        return m_witness.Compare(classId, file, found->facts, hashes);
    }
    std::uint64_t WholeHashOf(const std::string& name)
    {
        const auto found = Found(name);
        platform::OpenFile file;
        EXPECT_TRUE(Witness::OpenFound(*found, file)) << name;
        std::uint64_t hash = 0;
        const unsigned char* whole = nullptr;
        EXPECT_TRUE(m_witness.WholeHash(file, found->facts.size, hash, whole)) << name;
        return hash;
    }
    // The class's digest once the hasher made it; "none" when it has none.
    std::string DigestOf(std::uint32_t classId)
    {
        const std::shared_ptr<DigestSlot> slot = m_witness.ProofOf(classId).digest;
        std::string hex = "none";
        if (slot && !slot->WaitFor(std::chrono::seconds(60), hex))
            hex = "never filled";
        return hex;
    }
    std::string FirstMemberPath(std::uint32_t classId) { return m_index.PathOf(m_index.Class(classId).first); }

    ClassIndex m_index;
    std::uint32_t m_folderNumber = 0;
    bool m_folderKnown = false;
    PauseGate m_gate;
    SearchCounters m_counters;
    ClassHasher m_hasher{m_gate, m_counters};
    std::thread m_hasherThread;
    std::atomic<bool> m_keepGoing{true};
    std::atomic<bool> m_halt{false};
    Witness m_witness{m_index, m_hasher, m_gate, m_counters, 0x1234567, 1 << 20, m_keepGoing, m_halt};
};

struct CompareCase {
    const char* name;
    std::string member;
    std::string incoming;
    // Done after the class was made and the new file examined.
    enum class Meanwhile { Nothing, MemberGone, MemberGrew, NewGrew, StopRequested, Halted } meanwhile;
    Comparison expected;
};

void PrintTo(const CompareCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kSmall = "the same few bytes";
// Two pieces, the second of them ten bytes.
const std::string kTwoPieces = Bytes((1 << 20) + 10, 5);
const std::string kTwoPiecesLastByte = kTwoPieces.substr(0, kTwoPieces.size() - 1) + '\x01';
const std::string kTwoPiecesFirstByte = '\x01' + kTwoPieces.substr(1);

using M = CompareCase::Meanwhile;
const CompareCase kCompareCases[] = {
    {"SmallCopies", kSmall, kSmall, M::Nothing, Comparison::Equal},
    {"CopiesOfTwoPieces", kTwoPieces, kTwoPieces, M::Nothing, Comparison::Equal},
    {"TheLastByteDiffers", kTwoPieces, kTwoPiecesLastByte, M::Nothing, Comparison::Differ},
    {"TheFirstByteDiffers", kTwoPieces, kTwoPiecesFirstByte, M::Nothing, Comparison::Differ},
    {"TheMemberIsGone", kSmall, kSmall, M::MemberGone, Comparison::MemberFailed},
    {"TheMemberGrew", kSmall, kSmall, M::MemberGrew, Comparison::MemberFailed},
    {"TheNewFileGrew", kTwoPieces, kTwoPieces, M::NewGrew, Comparison::NewFailed},
    {"AStopEndsALargeComparison", kTwoPieces, kTwoPieces, M::StopRequested, Comparison::Stopped},
    {"AStopLetsASmallOneEnd", kSmall, kSmall, M::StopRequested, Comparison::Equal},
    {"AHaltEndsAny", kSmall, kSmall, M::Halted, Comparison::Stopped},
};

class CompareTest : public WitnessTest, public ::testing::WithParamInterface<CompareCase> {};

}  // namespace

TEST_P(CompareTest, EqualOnlyForTheSameBytesAndTheDigestIsTheirs)
{
    const CompareCase& row = GetParam();
    Write("member", row.member);
    Write("new", row.incoming);
    const std::uint32_t id = ClassOf("member", row.member.size());
    const auto found = Found("new");
    platform::OpenFile file;
    ASSERT_TRUE(Witness::OpenFound(*found, file));
    switch (row.meanwhile) {
    case M::Nothing:
        break;
    case M::MemberGone:
        ASSERT_EQ(0, std::remove((Root() + "/member").c_str()));
        break;
    case M::MemberGrew:
        Append("member", "+");
        break;
    case M::NewGrew:
        Append("new", "+");
        break;
    case M::StopRequested:
        m_keepGoing = false;
        break;
    case M::Halted:
        m_halt = true;
        break;
    }
    EXPECT_EQ(row.expected, m_witness.Compare(id, file, found->facts, nullptr));
    // Only an equal comparison of the second member leaves a digest, made of
    // the bytes both hold; a small content is kept for later members.
    EXPECT_EQ(row.expected == Comparison::Equal ? Md5Of(row.member) : "none", DigestOf(id));
    const bool kept = row.expected == Comparison::Equal && row.member.size() <= Witness::kKeepFileMost;
    ASSERT_EQ(kept, m_witness.Kept(id).has_value());
    if (kept) {
        EXPECT_EQ(row.member, *m_witness.Kept(id));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CompareTest, ::testing::ValuesIn(kCompareCases),
                         [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST_F(WitnessTest, TheHashesOfADifferenceAreThoseEachFileGivesAlone)
{
    // The classifier files both classes under these hashes; a later copy of
    // either finds its class by its own whole-content hash. Read side by
    // side, the equal first piece is hashed once for both.
    Write("member", kTwoPieces);
    Write("new", kTwoPiecesLastByte);
    const std::uint32_t large = ClassOf("member", kTwoPieces.size());
    Witness::Hashes hashes;
    ASSERT_EQ(Comparison::Differ, CompareWith(large, "new", &hashes));
    EXPECT_EQ(WholeHashOf("member"), hashes.member);
    EXPECT_EQ(WholeHashOf("new"), hashes.incoming);
    EXPECT_NE(hashes.member, hashes.incoming);

    // The same against a kept content, read again or already in memory.
    const std::string content = Bytes(9000, 6), other = Bytes(9000, 7);
    Write("small1", content);
    Write("small2", content);
    Write("small3", other);
    const std::uint32_t small = ClassOf("small1", content.size());
    ASSERT_EQ(Comparison::Equal, CompareWith(small, "small2"));
    ASSERT_TRUE(m_witness.Kept(small));
    Witness::Hashes fromKept;
    ASSERT_EQ(Comparison::Differ, CompareWith(small, "small3", &fromKept));
    EXPECT_EQ(WholeHashOf("small1"), fromKept.member);
    EXPECT_EQ(WholeHashOf("small3"), fromKept.incoming);
    const auto third = Found("small3");
    const platform::OpenFile notOpen;
    Witness::Hashes inMemory;
    EXPECT_EQ(Comparison::Differ,
              m_witness.CompareWholeWithKept(*m_witness.Kept(small), reinterpret_cast<const unsigned char*>(other.data()),
                                             *third, notOpen, &inMemory));
    EXPECT_EQ(fromKept.member, inMemory.member);
    EXPECT_EQ(fromKept.incoming, inMemory.incoming);
}

TEST_F(WitnessTest, AReplacedFirstMemberGivesWayToTheSecondThenToNobody)
{
    // Larger than a piece, so that nothing is kept and the members are read.
    Write("a", kTwoPieces);
    Write("b", kTwoPieces);
    Write("c", kTwoPieces);
    const std::uint32_t id = ClassOf("a", kTwoPieces.size());
    ASSERT_EQ(Comparison::Equal, CompareWith(id, "b"));
    NoteSecond(id, "b");
    // The same bytes, but another file: no witness of what was proved.
    Replace("a", kTwoPieces);
    EXPECT_EQ(Comparison::Equal, CompareWith(id, "c"));
    EXPECT_EQ(Root() + "/b", FirstMemberPath(id));
    Replace("b", kTwoPieces);
    EXPECT_EQ(Comparison::MemberFailed, CompareWith(id, "c"));
}

TEST_F(WitnessTest, AFirstMemberReadAgainIsTheOneInItsProvedStateOrItsStandIn)
{
    Write("a", kSmall);
    Write("b", kSmall);
    const std::uint32_t id = ClassOf("a", kSmall.size());
    std::string bytes;
    platform::FileFacts state;
    ASSERT_TRUE(m_witness.ReadMember(id, kSmall.size(), bytes, state));
    EXPECT_EQ(kSmall, bytes);
    EXPECT_EQ(Found("a")->facts.id, state.id);
    m_witness.ProofOf(id).firstState = state;
    NoteSecond(id, "b");
    ASSERT_EQ(0, std::remove((Root() + "/a").c_str()));
    ASSERT_TRUE(m_witness.ReadMember(id, kSmall.size(), bytes, state));
    EXPECT_EQ(Found("b")->facts.id, state.id);
    EXPECT_EQ(Root() + "/b", FirstMemberPath(id));
    Append("b", "+");
    EXPECT_FALSE(m_witness.ReadMember(id, kSmall.size(), bytes, state));
}

TEST_F(WitnessTest, AContentInMemoryCountsOnlyWhileItsFileIsAsExamined)
{
    const std::string content = Bytes(9000, 8);
    Write("a", content);
    Write("b", content);
    Write("n", content);
    const std::uint32_t id = ClassOf("a", content.size());
    ASSERT_EQ(Comparison::Equal, CompareWith(id, "b"));
    const std::string_view kept = *m_witness.Kept(id);
    const auto found = Found("n");
    const auto* whole = reinterpret_cast<const unsigned char*>(content.data());
    const platform::OpenFile notOpen;
    EXPECT_EQ(Comparison::Equal, m_witness.CompareWholeWithKept(kept, whole, *found, notOpen, nullptr));
    Replace("n", content);
    EXPECT_EQ(Comparison::NewFailed, m_witness.CompareWholeWithKept(kept, whole, *found, notOpen, nullptr));
    // Another size is another content, whatever its first bytes.
    const auto shorter = Found("b");
    shorter->facts.size = content.size() - 1;
    EXPECT_EQ(Comparison::Differ, m_witness.CompareWholeWithKept(kept, whole, *shorter, notOpen, nullptr));
}

TEST_F(WitnessTest, TheFileInHandIsReadOnlyAsLongAsItsSizeSays)
{
    struct Row {
        std::size_t size;
        // Bytes added after the file was examined.
        const char* grown;
        bool prefixRead;
        bool wholeRead;
    };
    // A prefix of a larger file cannot see growth; everything else ends
    // where the size said or is not taken.
    const Row rows[] = {
        {0, "", true, true},       {100, "", true, true},      {100, "+", false, false},
        {4096, "+", false, false}, {4097, "", true, true},     {4097, "+", true, false},
        {1 << 20, "", true, true}, {1 << 20, "+", true, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::string name = "f" + std::to_string(n++);
        const std::string content = Bytes(row.size, n);
        Write(name, content);
    }
    n = 0;
    for (const Row& row : rows) {
        const std::string name = "f" + std::to_string(n++);
        const std::string content = Bytes(row.size, n);
        const auto found = Found(name);
        Append(name, row.grown);
        SCOPED_TRACE(name);
        platform::OpenFile file;
        ASSERT_TRUE(Witness::OpenFound(*found, file));
        std::string head;
        ASSERT_EQ(row.prefixRead, m_witness.ReadPrefix(file, row.size, head));
        if (row.prefixRead) {
            EXPECT_EQ(content.substr(0, ClassIndex::kPrefixSize), head);
        }
        const unsigned char* whole = m_witness.ReadWhole(file, row.size);
        ASSERT_EQ(row.wholeRead, whole != nullptr);
        if (whole) {
            EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(whole), row.size));
        }
    }
}
