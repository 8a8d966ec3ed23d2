/*
 * Checks TPictureStore, which keeps each picture's data under pictures/ and a text record under
 * index/ inside one folder, and rebuilds its state when a new store is opened on the same folder.
 * The tests cover listing by owner newest first, reading the data or the preview, and that an id,
 * owner or name in a caller's record never shapes a file path. They also cover refusing the php
 * and html extensions, skipping index entries the store would not have written, and the
 * FormatPictureRecord and ParsePictureRecord round trip. Each fixture works in its own temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/picture_store.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class HostPictureStore : public ::testing::Test {
protected:

    static TPictureRecord Record(const std::string& owner, const std::string& ext = "png") {
        // Id and TimeUs are left unset, and the tests take them from what Add returns.
        TPictureRecord r;
        r.Owner = owner;
        r.Ext = ext;
        r.Name = "1." + ext;
        r.Width = 10;
        r.Height = 5;
        return r;
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testsupport::TTempDir tmp_{"vornika-host-store"};
    // dir_ must be declared after tmp_, because members are initialised in declaration order and
    // dir_ reads tmp_.Path().
    fs::path dir_ = tmp_.Path();
};

TEST_F(HostPictureStore, KeepsPicturesAndListsAcrossARestart) {
    std::vector<std::string> aliceIds;
    std::string bobId;
    {
        // This store goes out of scope at the end of the block, so the store below must rebuild
        // everything from the folder.
        TPictureStore store(dir_);
        aliceIds.push_back(store.Add(Record("alice"), "first", "").Id);
        bobId = store.Add(Record("bob", "jpeg"), "bob's", "bob-preview").Id;
        TPictureRecord previewed = Record("alice");
        previewed.PreviewExt = "png";
        aliceIds.push_back(store.Add(previewed, "second", "second-preview").Id);
        aliceIds.push_back(store.Add(Record("alice", "gif"), "third", "").Id);
    }
    TPictureStore store(dir_);
    std::vector<TPictureRecord> alice = store.ListByOwner("alice");
    ASSERT_EQ(alice.size(), 3u);
    // Newest first.
    EXPECT_EQ(alice[0].Id, aliceIds[2]);
    EXPECT_EQ(alice[1].Id, aliceIds[1]);
    EXPECT_EQ(alice[2].Id, aliceIds[0]);
    // TimeUs is strictly greater for each later Add, even when the adds come in quick succession.
    EXPECT_GT(alice[0].TimeUs, alice[1].TimeUs);
    EXPECT_GT(alice[1].TimeUs, alice[2].TimeUs);
    EXPECT_EQ(store.ListByOwner("bob").size(), 1u);
    EXPECT_TRUE(store.ListByOwner("carol").empty());

    auto second = store.Find(aliceIds[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(store.Read(*second, false), std::optional<std::string>("second"));
    EXPECT_EQ(store.Read(*second, true), std::optional<std::string>("second-preview"));
    auto first = store.Find(aliceIds[0]);
    ASSERT_TRUE(first);
    // A record with no PreviewExt has no preview file, so asking for its preview returns the main
    // data.
    EXPECT_EQ(store.Read(*first, true), std::optional<std::string>("first")) << "own preview";
    auto bob = store.Find(bobId);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->Ext, "jpeg");
    EXPECT_EQ(bob->Width, 10);
    EXPECT_EQ(bob->Name, "1.jpeg");
    // Data files are named after the id plus "." plus Ext.
    EXPECT_EQ(ReadFile(dir_ / "pictures" / (bobId + ".jpeg")), "bob's");
    EXPECT_FALSE(store.Find("zzzzzzzzzzzz"));
    // A path-like id is simply not found; it is not resolved against the folder.
    EXPECT_FALSE(store.Find("../index"));
}

TEST_F(HostPictureStore, NothingFromTheRecordBecomesAPath) {
    TPictureStore store(dir_);
    TPictureRecord r = Record("../../evil");
    r.Id = "../../escape";
    r.Name = "../../name\r\nowner=mallory";
    // Add replaces the caller's Id with a fresh one and clears an owner that is not an identifier.
    TPictureRecord added = store.Add(r, "data", "");
    EXPECT_NE(added.Id, r.Id);
    EXPECT_TRUE(added.Owner.empty()) << "an owner that is not an identifier is dropped";
    std::vector<std::string> names;
    // The folder ends up holding only the data file, the index record named after the id with
    // ".txt", and the two subfolders.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::vector<std::string> expected = {added.Id + ".png", added.Id + ".txt", "index", "pictures"};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // The injected line break did not make a second owner line.
    TPictureStore reloaded(dir_);
    auto back = reloaded.Find(added.Id);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Owner.empty());
    // CR and LF in the name become spaces, so a name cannot start a new field line in the record.
    EXPECT_EQ(back->Name, "../../name  owner=mallory");
    EXPECT_TRUE(reloaded.ListByOwner("mallory").empty());
}

TEST_F(HostPictureStore, RefusesExtensionsItWouldNotServe) {
    TPictureStore store(dir_);
    // Add throws std::runtime_error for an extension it does not store, whether on the picture or
    // on the preview.
    EXPECT_THROW(store.Add(Record("a", "php"), "x", ""), std::runtime_error);
    TPictureRecord r = Record("a");
    r.PreviewExt = "html";
    EXPECT_THROW(store.Add(r, "x", "y"), std::runtime_error);
}

struct BadIndexEntry {
    const char* what;
    std::string fileStem;  // name of the index file
    std::string text;
    bool createPicture;
};

void PrintTo(const BadIndexEntry& c, std::ostream* os) { *os << c.what; }

class HostPictureStoreIndex : public HostPictureStore, public ::testing::WithParamInterface<BadIndexEntry> {};

TEST_P(HostPictureStoreIndex, SkipsEntriesItWouldNotHaveWritten) {
    const BadIndexEntry& c = GetParam();
    fs::create_directories(dir_ / "index");
    fs::create_directories(dir_ / "pictures");
    // The index file is written by hand in the store's key=value line form, so the store reads it
    // without having written it.
    std::ofstream(dir_ / "index" / (c.fileStem + ".txt")) << c.text;
    if (c.createPicture) std::ofstream(dir_ / "pictures" / "abcdefgh1234.png") << "x";
    TPictureStore store(dir_);
    EXPECT_TRUE(store.ListByOwner("alice").empty()) << c.what;
    EXPECT_FALSE(store.Find("abcdefgh1234")) << c.what;
}

const std::string kGood = "id=abcdefgh1234\nowner=alice\ntime_us=5\next=png\n";

// Each entry must be skipped for one reason: the data file is absent, the index file is named
// after another id, the extension is not stored, time_us is missing, or the owner is not an
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPictureStoreIndex,
    ::testing::Values(BadIndexEntry{"picture file missing", "abcdefgh1234", kGood, false},
                      BadIndexEntry{"named after another id", "zzzzzzzz9999", kGood, true},
                      BadIndexEntry{"unknown extension", "abcdefgh1234",
                                    "id=abcdefgh1234\nowner=alice\ntime_us=5\next=sh\n", true},
                      BadIndexEntry{"no time", "abcdefgh1234", "id=abcdefgh1234\nowner=alice\next=png\n", true},
                      BadIndexEntry{"path in the owner", "abcdefgh1234",
                                    "id=abcdefgh1234\nowner=../alice\ntime_us=5\next=png\n", true}));

TEST(HostPictureRecord, TextFormRoundTrips) {
    TPictureRecord r;
    r.Id = "abcdefgh1234";
    r.Owner = "user_1";
    r.TimeUs = 1700000000123456;
    r.Name = "снимок экрана.png";
    r.Ext = "jpeg";
    r.Width = 1920;
    r.Height = 1080;
    r.PreviewExt = "jpeg";
    r.PreviewWidth = 180;
    r.PreviewHeight = 101;
    r.Caption = "подпись = с равенством";
    // The name and caption carry non-ASCII text, and the caption also holds an '=', all of which
    // must survive the text form unchanged.
    auto back = ParsePictureRecord(FormatPictureRecord(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Id, r.Id);
    EXPECT_EQ(back->Owner, r.Owner);
    EXPECT_EQ(back->TimeUs, r.TimeUs);
    EXPECT_EQ(back->Name, r.Name);
    EXPECT_EQ(back->Ext, r.Ext);
    EXPECT_EQ(back->Width, r.Width);
    EXPECT_EQ(back->Height, r.Height);
    EXPECT_EQ(back->PreviewExt, r.PreviewExt);
    EXPECT_EQ(back->PreviewWidth, r.PreviewWidth);
    EXPECT_EQ(back->PreviewHeight, r.PreviewHeight);
    EXPECT_EQ(back->Caption, r.Caption);
}

TEST(HostPictureRecord, ContentTypes) {
    EXPECT_EQ(ContentTypeForExt("png"), "image/png");
    EXPECT_EQ(ContentTypeForExt("jpeg"), "image/jpeg");
    EXPECT_EQ(ContentTypeForExt("gif"), "image/gif");
    // An extension the store would not serve maps to an empty content type.
    EXPECT_EQ(ContentTypeForExt("html"), "");
}

}  // namespace
