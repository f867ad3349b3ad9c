// MD5 fingerprints of files and streams.
#include "search/FileDigest.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/mstream.h>

TEST(Digest, KnownVectorsAndPieceBoundaries)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"one-piece", std::string(102400, 'a'), nullptr},
        {"one-piece-and-a-byte", std::string(102401, 'a'), nullptr},
        {"two-pieces", std::string(204800, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        const wxString path = dir.File(c.name, c.content);
        const wxString digest = FileDigest(path);
        EXPECT_EQ(32u, digest.length()) << c.name;
        EXPECT_EQ(digest.Lower(), digest) << c.name;
        if (c.digest) {
            EXPECT_EQ(c.digest, digest) << c.name;
        }
        // The whole content counts: the same bytes through a memory stream agree.
        wxMemoryInputStream stream(c.content.data(), c.content.size());
        EXPECT_EQ(digest, StreamDigest(stream)) << c.name;
    }
    EXPECT_NE(FileDigest(dir.Path() + "/one-piece"), FileDigest(dir.Path() + "/one-piece-and-a-byte"));
    EXPECT_NE(FileDigest(dir.Path() + "/one-piece"), FileDigest(dir.Path() + "/two-pieces"));
}

TEST(Digest, OneByteDifferenceAtEitherEndChangesIt)
{
    TempDir dir;
    std::string base(204800, 'x');
    std::string first = base, last = base;
    first.front() = 'y';
    last.back() = 'y';
    const wxString digest = FileDigest(dir.File("base", base));
    EXPECT_NE(digest, FileDigest(dir.File("first", first)));
    EXPECT_NE(digest, FileDigest(dir.File("last", last)));
    EXPECT_EQ(digest, FileDigest(dir.File("sub/other-name", base)));
}

TEST(Digest, UnopenableFileGivesEmptyText)
{
    wxLogNull quiet;
    EXPECT_EQ("", FileDigest("/nonexistent/samefold/file"));
}
