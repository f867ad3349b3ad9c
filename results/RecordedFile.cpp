#include "results/RecordedFile.h"

#include "platform/Removal.h"

Removal RemoveRecordedFile(const RecordedFile& file)
{
    if (file.path.empty())
        return Removal::Failed;
    const platform::PathState now = platform::Examine(file.path);
    if (!now.exists)
        return Removal::Gone;
    if (!now.regular || (file.hasId && !(now.id == file.id)))
        return Removal::Replaced;
    return platform::RemoveFile(file.path) ? Removal::Removed : Removal::Failed;
}
