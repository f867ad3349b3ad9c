// Reading the first bytes of many small files at once.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Listing.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The first bytes of a file of a listed folder, asked of a HeadReader.
struct HeadRead {
    // Null: `name` is a whole path.
    const Folder* folder = nullptr;
    const std::string* name = nullptr;
    // As ExamineIn described the file; see OpenFile::OpenExamined.
    FileFacts facts;
    char* buffer = nullptr;
    std::size_t size = 0;
    // Out: the bytes read from the start of the file, as OpenFile::ReadOnce
    // counts them; -1 when the file could not be opened or read.
    long result = -1;
};

// Reads the first bytes of many small files. Opening, reading and closing a
// file are three system calls; on Linux a whole batch of files costs one,
// through io_uring where the kernel offers it, which is what makes a search
// of many small files fast. Elsewhere, or where io_uring is refused (an old
// kernel, a container's system-call filter), the files are read one by one.
// One thread at a time.
class HeadReader {
public:
    static constexpr std::size_t kBatch = 64;

    HeadReader();
    ~HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    // At most kBatch reads.
    void Read(HeadRead* reads, std::size_t count);
    // True when batches go to the kernel together.
    bool Batched() const;

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};

// The portable way, one file after another: what HeadReader falls back on.
void ReadHeadsOneByOne(HeadRead* reads, std::size_t count);

}  // namespace platform
