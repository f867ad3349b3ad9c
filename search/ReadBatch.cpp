#include "search/ReadBatch.h"

#include <algorithm>

namespace {

constexpr std::size_t kPrefixSize = ClassIndex::kPrefixSize;

// A small file is asked for one byte more than its size, which must not
// come: a file that grew is not taken for what it was.
std::size_t HeadSize(std::uint64_t size)
{
    return size <= kPrefixSize ? static_cast<std::size_t>(size) + 1 : kPrefixSize;
}

}  // namespace

ReadBatch::ReadBatch(SearchCounters& counters) : m_counters(counters) {}

const ReadBatch::View* ReadBatch::Read(FoundFile* const* files, std::size_t count, const ClassIndex& index)
{
    m_wanted = 0;
    m_wholeBytes = 0;
    m_firstHeads.clear();
    // Planning may stop early, when the batch of reads is full: no file may
    // keep a mark or a view of the batch before.
    std::fill(std::begin(m_asked), std::end(m_asked), false);
    std::fill(std::begin(m_views), std::end(m_views), View());
    Plan(files, count, index);
    if (m_wanted == 0)
        return m_views;
    m_reader.Read(m_reads, m_wanted);
    Apply();
    KeepFirstHeadsOfBatch(files, count, index);
    return m_views;
}

bool ReadBatch::TakeFirstHead(std::uint64_t size, std::string& head)
{
    const auto early = m_firstHeads.find(size);
    if (early == m_firstHeads.end())
        return false;
    head = std::move(early->second);
    m_firstHeads.erase(early);
    return true;
}

void ReadBatch::Plan(FoundFile* const* files, std::size_t count, const ClassIndex& index)
{
    // A file's head is needed when an earlier file has its size: earlier in
    // the walk, or earlier in this batch. The first file of a size needs its
    // head too once a second one comes.
    for (std::size_t i = 0; i < count; ++i) {
        const FoundFile& found = *files[i];
        if (!found.where)
            continue;
        const ClassIndex::SizeEntry* sized = index.FindSize(found.facts.size);
        const Step step = sized ? PlanKnownSize(i, found, *sized, index) : PlanNewSize(files, i);
        if (step == Step::Full)
            return;
        if (step == Step::Skip)
            continue;
        m_asked[i] = true;
        AskHead(found, i);
        if (m_wanted == kMost)
            return;
    }
}

ReadBatch::Step ReadBatch::PlanKnownSize(std::size_t i, const FoundFile& found, const ClassIndex::SizeEntry& entry,
                                         const ClassIndex& index)
{
    const std::uint64_t size = found.facts.size;
    if (ClassIndex::LikelyCopy(entry, size)) {
        // Most likely one more copy, to be compared whole with a kept
        // content: it is read whole here, together with the others, as far
        // as room allows, and else by the classifier, at once. Its head
        // alone would be read again with the rest.
        return AskWhole(found, i) && m_wanted == kMost ? Step::Full : Step::Skip;
    }
    if (!entry.indexed && !m_firstHeads.count(size)) {
        AskFirstOfSize(entry, size, index);
        if (m_wanted == kMost)
            return Step::Full;
    }
    return Step::Head;
}

ReadBatch::Step ReadBatch::PlanNewSize(FoundFile* const* files, std::size_t i)
{
    std::size_t earlier = i;
    for (std::size_t j = 0; j < i && earlier == i; ++j) {
        if (files[j]->facts.size == files[i]->facts.size)
            earlier = j;
    }
    if (earlier == i)
        return Step::Skip;
    if (!m_asked[earlier] && files[earlier]->where) {
        m_asked[earlier] = true;
        AskHead(*files[earlier], earlier);
        if (m_wanted == kMost)
            return Step::Full;
    }
    return Step::Head;
}

void ReadBatch::Request(const FoundFile& found, std::size_t i, char* buffer, std::size_t size, bool whole)
{
    platform::HeadRead& read = m_reads[m_wanted];
    read = platform::HeadRead();
    read.folder = found.where.get();
    read.name = &found.nameBytes;
    read.facts = found.facts;
    read.buffer = buffer;
    read.size = size;
    m_purposes[m_wanted++] = Purpose{i, false, whole};
}

void ReadBatch::AskHead(const FoundFile& found, std::size_t i)
{
    std::string& head = m_heads[i];
    head.resize(HeadSize(found.facts.size));
    Request(found, i, &head[0], head.size(), false);
}

bool ReadBatch::AskWhole(const FoundFile& found, std::size_t i)
{
    // Asked for one byte past the size, which must not come, as small
    // files' heads are.
    const std::size_t asked = static_cast<std::size_t>(found.facts.size) + 1;
    if (asked > m_wholes.Size() - m_wholeBytes)
        return false;
    Request(found, i, reinterpret_cast<char*>(m_wholes.Data() + m_wholeBytes), asked, true);
    m_wholeBytes += asked;
    return true;
}

void ReadBatch::AskFirstOfSize(const ClassIndex::SizeEntry& entry, std::uint64_t size, const ClassIndex& index)
{
    // Held for TakeFirstHead; filled by Apply when the read works.
    m_firstHeads[size];
    m_firstPaths[m_wanted] = index.PathOf(entry.alone);
    std::string& buffer = m_firstBuffers[m_wanted];
    buffer.resize(HeadSize(size));
    platform::HeadRead& read = m_reads[m_wanted];
    read = platform::HeadRead();
    read.name = &m_firstPaths[m_wanted];
    read.facts.size = size;
    read.buffer = &buffer[0];
    read.size = buffer.size();
    m_purposes[m_wanted++] = Purpose{0, true, false};
}

void ReadBatch::Apply()
{
    for (std::size_t k = 0; k < m_wanted; ++k) {
        const platform::HeadRead& read = m_reads[k];
        const long got = read.result;
        if (got > 0)
            m_counters.bytesRead += static_cast<std::uint64_t>(got);
        const std::uint64_t size = read.facts.size;
        const std::uint64_t expected = std::min<std::uint64_t>(size, kPrefixSize);
        const bool complete = got == static_cast<long>(expected);
        const Purpose& purpose = m_purposes[k];
        if (purpose.firstOfSize) {
            if (complete) {
                m_firstBuffers[k].resize(static_cast<std::size_t>(expected));
                m_firstHeads[size] = std::move(m_firstBuffers[k]);
            } else {
                m_firstHeads.erase(size);
            }
        } else if (purpose.whole) {
            if (got == static_cast<long>(size))
                m_views[purpose.file].whole = reinterpret_cast<const unsigned char*>(read.buffer);
        } else if (complete) {
            m_heads[purpose.file].resize(static_cast<std::size_t>(expected));
            m_views[purpose.file].head = &m_heads[purpose.file];
        }
    }
}

void ReadBatch::KeepFirstHeadsOfBatch(FoundFile* const* files, std::size_t count, const ClassIndex& index)
{
    // The first file of a size that is in this batch: its head, if read,
    // serves when the second comes. Only that file's own head will do: when
    // its read failed, a later file of the size must not stand in for it,
    // or the first file would be indexed under the later one's content.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t size = files[i]->facts.size;
        if (!m_asked[i] || index.FindSize(size) || m_firstHeads.count(size))
            continue;
        bool firstOfSize = true;
        for (std::size_t j = 0; j < i && firstOfSize; ++j)
            firstOfSize = files[j]->facts.size != size;
        if (firstOfSize && m_views[i].head)
            m_firstHeads[size] = m_heads[i];
    }
}
