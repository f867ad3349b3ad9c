// MD5 digests: the system's MD5 fed in any pieces, and the digests the
// search stores.
#include "platform/Md5.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>

// The digest of `content` fed to Md5 in pieces of `piece` bytes.
wxString Md5Of(const std::string& content, std::size_t piece)
{
    Md5 md5;
    for (std::size_t at = 0; at < content.size(); at += piece)
        md5.Update(content.data() + at, std::min(piece, content.size() - at));
    return md5.FinishHex();
}

TEST(Digest, KnownVectorsWhateverThePieces)
{
    struct Case {
        const char* name;
        std::string content;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"a million a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(102400)})
            EXPECT_EQ(c.digest, Md5Of(c.content, piece)) << c.name << " in pieces of " << piece;
    }
}

TEST(Digest, OneByteDifferenceAtEitherEndChangesIt)
{
    std::string base(204800, 'x');
    std::string first = base, last = base;
    first.front() = 'y';
    last.back() = 'y';
    const wxString digest = Md5Of(base, 102400);
    EXPECT_NE(digest, Md5Of(first, 102400));
    EXPECT_NE(digest, Md5Of(last, 102400));
}

// The same vectors through the search itself: each content as a pair of
// files, so the digest is the one the search stores for a group, made by the
// hasher thread from compared bytes, or by the reference mode file by file.
TEST(Digest, KnownVectorsThroughTheSearch)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    struct Vector {
        std::string content;
        const char* digest;
    };
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (std::size_t i = 0; i < std::size(vectors); ++i) {
        dir.File(wxString::Format("root/v%zu/first", i), vectors[i].content);
        dir.File(wxString::Format("root/v%zu/second", i), vectors[i].content);
    }
    // Several pieces of the search's reads: checked against the file digest.
    std::string pieces(5 << 19, '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i] = static_cast<char>(i * 2654435761u >> 13);
    dir.File("root/pieces/first", pieces);
    dir.File("root/pieces/second", pieces);
    const std::string piecesDigest = Md5Of(pieces, 4096).ToStdString();

    const wxString root = dir.Path() + "/root";
    for (auto mode : {DigestMode::OnDemand, DigestMode::Plain}) {
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), mode);
        ASSERT_EQ(2 * (std::size(vectors) + 1), outcome.rows.size());
        for (const StoreRow& row : outcome.rows) {
            // The folder says which content the file holds.
            const wxString folder = wxFileName(row.path).GetDirs().Last();
            if (folder == "pieces") {
                EXPECT_EQ(piecesDigest, row.hash);
                continue;
            }
            unsigned long index = 0;
            ASSERT_TRUE(folder.Mid(1).ToULong(&index)) << row.path;
            ASSERT_LT(index, std::size(vectors)) << row.path;
            EXPECT_EQ(vectors[index].digest, row.hash) << row.path;
        }
    }
}
