/*
 * Opens each requested file in turn and reads it once into its own buffer; a failed open leaves -1
 * in that request and the rest go on.
 */
#include "platform/HeadReader.h"

#include "platform/Files.h"

namespace platform {

void ReadHeadsOneByOne(HeadRead* reads, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        HeadRead& read = reads[i];
        OpenFile file;
        const bool opened = read.folder ? file.OpenExamined(*read.folder, *read.name, read.facts)
                                        : file.OpenExpecting(*read.name, read.facts.size);
        read.result = opened ? file.ReadOnce(read.buffer, read.size) : -1;
    }
}

}  // namespace platform
