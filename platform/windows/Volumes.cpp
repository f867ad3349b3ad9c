#include "platform/Volumes.h"

#include <wx/volume.h>

namespace platform {

namespace {

VolumeKind KindOf(wxFSVolumeKind kind)
{
    switch (kind) {
    case wxFS_VOL_FLOPPY:
        return VolumeKind::Floppy;
    case wxFS_VOL_DISK:
        return VolumeKind::Disk;
    case wxFS_VOL_CDROM:
        return VolumeKind::CdRom;
    case wxFS_VOL_DVDROM:
        return VolumeKind::DvdRom;
    case wxFS_VOL_NETWORK:
        return VolumeKind::Network;
    default:
        return VolumeKind::Other;
    }
}

}  // namespace

// The volume list is the toolkit's own on Windows; a mount table and a label
// source exist only on Linux. wxFSVolumeBase is wxFSVolume without its icons,
// which live in the GUI library this layer does not link.
std::vector<Volume> MountedVolumes(const wxString&, const LabelLookup&)
{
    std::vector<Volume> volumes;
    for (const wxString& name : wxFSVolumeBase::GetVolumes(wxFS_VOL_MOUNTED, 0)) {
        const wxFSVolumeBase volume(name);
        Volume entry;
        entry.name = name;
        entry.usable = volume.IsOk();
        if (entry.usable) {
            entry.displayName = volume.GetDisplayName();
            entry.kind = KindOf(volume.GetKind());
        }
        volumes.push_back(entry);
    }
    return volumes;
}

}  // namespace platform
