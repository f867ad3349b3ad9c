#include "platform/Files.h"

namespace platform {

// One system call per file. Measured on Linux against a batch through
// io_uring (one submission for 64 statx calls): the kernel hands every statx
// of a ring to a worker thread of its own, and the hand-overs cost more than
// the calls they saved, a tenth of the search's time and CPU on trees of
// small files.
void FileExaminer::Examine(const Folder& folder, const std::string* const* names, std::size_t count,
                           FileFacts* facts, bool* ok)
{
    for (std::size_t i = 0; i < count; ++i)
        ok[i] = ExamineIn(folder, *names[i], facts[i]);
}

}  // namespace platform
