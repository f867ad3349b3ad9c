/*
 * Lists the mounted file systems a user could keep files on. MountedVolumes walks the mount table
 * through libmount, lets the policy predicates drop kernel mounts, system trees and software
 * images, and then gives each survivor a kind, a label and a usable flag. The predicates judge by
 * type, mount point and source text alone; only the label lookup and the final access check touch
 * the system itself. No state is kept between calls except constant sets of type names.
 */
#include "platform/Volumes.h"

#include "platform/Paths.h"

#include <blkid/blkid.h>
#include <libmount/libmount.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace platform {

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix is compared at its own length and so never matches.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---------------------------------------------------------------------------
// Policy: which mounted file systems the dialog offers, and as what kind.

bool IsBelowSystemTree(const std::string& mountPoint)
{
    for (const char* top : {"/proc", "/sys", "/dev", "/run"}) {
        // The added slash makes the match stop at a whole component: "/dev/shm" is below "/dev",
        // "/devel" is not.
        if (mountPoint == top || StartsWith(mountPoint, (std::string(top) + "/").c_str()))
            return true;
    }
    return false;
}

// Kernel file systems that hold no user files, beyond what libmount itself
// calls pseudo.
bool IsSystemFileSystem(const std::string& fsType)
{
    static const std::set<std::string> kinds = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs",
        "securityfs", "pstore", "bpf", "configfs", "fusectl", "binfmt_misc", "autofs",
        "nsfs", "efivarfs", "hugetlbfs", "rpc_pipefs", "devtmpfs", "selinuxfs", "ramfs",
    };
    return kinds.count(fsType) != 0;
}

// Read-only images of software rather than disks of the user's: every
// revision of every snap (a squashfs on a loop device below /snap), snapd's
// own mounts, and the FUSE mount of each running AppImage (under
// /tmp/.mount_*).
bool IsSoftwareImage(const std::string& fsType, const std::string& mountPoint, const std::string& source)
{
    static const std::set<std::string> images = {"squashfs", "erofs", "cramfs", "fuse.squashfuse", "squashfuse"};
    if (images.count(fsType))
        return true;
    for (const char* top : {"/snap", "/var/lib/snapd"}) {
        if (mountPoint == top || StartsWith(mountPoint, (std::string(top) + "/").c_str()))
            return true;
    }
    // Only the last component counts, so the mount is recognised wherever the temporary folder
    // lies.
    const std::size_t slash = mountPoint.rfind('/');
    const std::string leaf = slash == std::string::npos ? mountPoint : mountPoint.substr(slash + 1);
    if (StartsWith(leaf, ".mount_"))
        return true;
    const auto isAppImage = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The length test comes first: for a shorter text the subtraction would wrap round and
        // compare would throw.
        return text.size() >= 9 && text.compare(text.size() - 9, 9, ".appimage") == 0;
    };
    return StartsWith(fsType, "fuse") && (isAppImage(fsType) || isAppImage(source));
}

// Whether a mount can hold the user's files: not a kernel file system
// (`pseudo` as libmount judges it; tmpfs, which holds files, is let through),
// not mounted in the system's own trees, and no image of installed software.
bool IsUserVolume(const std::string& fsType, const std::string& mountPoint, const std::string& source, bool pseudo)
{
    // The later tests still apply to tmpfs: one on /tmp is kept, one on /run or /dev/shm is
    // dropped.
    if (pseudo && fsType != "tmpfs")
        return false;
    return !IsSystemFileSystem(fsType) && !IsBelowSystemTree(mountPoint) &&
           !IsSoftwareImage(fsType, mountPoint, source);
}

// Optical types are settled first, whatever `network` says. The name tests after it catch remote
// types even when the flag is false; the prefix "nfs" covers "nfs4" too. A type in no list, such
// as tmpfs, ends as Other.
VolumeKind KindOfFileSystem(const std::string& fsType, bool network)
{
    if (fsType == "iso9660")
        return VolumeKind::CdRom;
    if (fsType == "udf")
        return VolumeKind::DvdRom;
    if (network || StartsWith(fsType, "fuse.sshfs") || fsType == "sshfs" || fsType == "cifs" || fsType == "smb3" ||
        StartsWith(fsType, "nfs"))
        return VolumeKind::Network;
    static const std::set<std::string> disks = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "msdos", "exfat", "ntfs", "ntfs3",
        "f2fs", "fuseblk", "jfs", "reiserfs", "hfs", "hfsplus", "zfs", "bcachefs", "nilfs2",
    };
    return disks.count(fsType) ? VolumeKind::Disk : VolumeKind::Other;
}

// ---------------------------------------------------------------------------

wxString SystemLabel(const std::string& device)
{
    // Sources such as "host:/export" or "tmpfs" are no block devices, so blkid is not asked about
    // them.
    if (!StartsWith(device, "/dev/"))
        return wxString();
    char* value = blkid_get_tag_value(nullptr, "LABEL", device.c_str());
    if (!value)
        return wxString();
    wxString label = wxString::FromUTF8(value);
    // blkid hands over an allocated string that the caller must free, here once the label has been
    // converted.
    free(value);
    return label;
}

bool CanList(const std::string& directory)
{
    struct stat st;
    // Listing needs the read right, and reaching the entries needs the search right as well.
    return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(directory.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

// An empty `mountTable` means the live table of this process, and an empty `labels` means asking
// blkid. A table that cannot be read gives an empty list, the same as one without user volumes.
std::vector<Volume> MountedVolumes(const wxString& mountTable, const LabelLookup& labels)
{
    std::vector<Volume> volumes;
    const std::string tablePath = mountTable.empty() ? std::string("/proc/self/mountinfo") : PathBytes(mountTable);
    std::unique_ptr<libmnt_table, decltype(&mnt_free_table)> table(mnt_new_table(), mnt_free_table);
    if (!table || mnt_table_parse_file(table.get(), tablePath.c_str()) != 0)
        return volumes;
    std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> it(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);

    libmnt_fs* fs = nullptr;
    // Volumes keep the table's order, and a file system mounted in two places is listed twice. The
    // loop ends at the first nonzero result, be it the end or an error, keeping what was gathered.
    while (mnt_table_next_fs(table.get(), it.get(), &fs) == 0) {
        const char* targetText = mnt_fs_get_target(fs);
        const char* typeText = mnt_fs_get_fstype(fs);
        if (!targetText || !typeText)
            continue;
        const std::string target = targetText;
        const std::string type = typeText;
        const char* sourceText = mnt_fs_get_source(fs);
        if (!IsUserVolume(type, target, sourceText ? sourceText : "", mnt_fs_is_pseudofs(fs)))
            continue;

        Volume volume;
        wxString mountPoint;
        // A mount point whose text would not turn back into the same bytes is left out, since its
        // path could not be opened from that text.
        if (!PathText(target, mountPoint))
            continue;
        // The name always ends in one slash: "/home" becomes "/home/", while the root stays "/".
        volume.name = mountPoint == "/" ? mountPoint : mountPoint + "/";
        volume.kind = KindOfFileSystem(type, mnt_fs_is_netfs(fs));
        const char* source = mnt_fs_get_srcpath(fs);
        // A label "Data" on /mnt/data shows as "Data (/mnt/data)"; without a source or label the
        // mount point stands alone.
        const wxString label = source ? (labels ? labels(source) : SystemLabel(source)) : wxString();
        volume.displayName = label.empty() ? mountPoint : label + " (" + mountPoint + ")";
        // A volume that cannot be listed stays in the result, only marked as not usable.
        volume.usable = CanList(target);
        volumes.push_back(volume);
    }
    return volumes;
}

}  // namespace platform
