// Mounted volumes, for the volume selection dialog.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class VolumeKind { Floppy, Disk, CdRom, DvdRom, Network, Other };

struct Volume {
    wxString name;          // ends with the path separator; "/" for the root
    wxString displayName;
    VolumeKind kind = VolumeKind::Other;
    bool usable = false;
};

// Gives a device's file-system label, or the empty string.
using LabelLookup = std::function<wxString(const std::string& device)>;

// Volumes in mount order. `mountTable` names the table to read and `labels`
// finds labels; empty arguments mean the running system's. A mount table and
// a label source exist only on Linux; Windows takes neither.
std::vector<Volume> MountedVolumes(const wxString& mountTable = wxString(), const LabelLookup& labels = LabelLookup());

}  // namespace platform
