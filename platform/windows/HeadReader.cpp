#include "platform/HeadReader.h"

namespace platform {

// No batched way here: every read goes one by one.
struct HeadReader::Ring {};

HeadReader::HeadReader() = default;
HeadReader::~HeadReader() = default;

void HeadReader::Read(HeadRead* reads, std::size_t count)
{
    ReadHeadsOneByOne(reads, count);
}

bool HeadReader::Batched() const
{
    return false;
}

}  // namespace platform
