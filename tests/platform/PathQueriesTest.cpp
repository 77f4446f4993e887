/*
 * Checks the platform's path queries against real entries made in a fresh temporary folder for
 * each test: what kind a path names, whether two paths reach one file, a file's size, a single
 * look at an entry, and the current folder with the paths made whole against it. Most tests are
 * tables in which each case carries a lambda that builds what it needs inside that test's folder
 * and returns the path to ask about, so no case sees another's files. Paths travel as UTF-8 with
 * native separators, and names outside the ANSI code page check that no step narrows them. FIFOs,
 * symbolic links and removing the current folder exist only in the POSIX cases.
 */
#include "platform/PathQueries.h"
#include "CaseName.h"
#include "platform/DirectoryListing.h"
#include "text/PathRules.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::PathOf;
using test::PrintTo;
using test::TempDir;
using test::Utf8Of;
using test::WriteFile;

// The native separator as a one-character string, used to join spellings by hand so each test
// decides every separator itself instead of letting fs::path insert one.
const std::string kSeparator(1, PathSeparator(kNativePathStyle));

// A path below a folder, given with '/' between its names, in UTF-8 with the system's separators.
std::string below(const fs::path &folder, const std::string &relative)
{
    // make_preferred turns the '/' of relative into the native separator; on POSIX it changes
    // nothing. For example, below(dir, "missing/below") gives dir + "\missing\below" on Windows.
    return Utf8Of((folder / PathOf(relative)).make_preferred());
}

// A device every system has: it opens, but it is neither a file nor a folder.
#ifdef _WIN32
const std::string kDevice = "NUL";
#else
// A character device on POSIX, so KindOfPath must answer Other and SizeOfFile must give no size.
const std::string kDevice = "/dev/null";
#endif

// Names in Windows-1252 and outside every Western ANSI code page, which a narrow path on Windows
// would turn into question marks.
const std::string kLatinName = "Donn\xC3\xA9"
                               "es";
const std::string kCjkName = "\xE4\xB8\xAD\xE6\x96\x87";

// One row of the KindOfPath table; name becomes the test's name, so each must be unique and usable
// in a test name.
struct KindCase
{
    const char *name;
    // Makes what the case needs in the folder and gives the path to ask about.
    std::function<std::string(const fs::path &folder)> make;
    PathKind expected;
};

class KindOfPathTable : public testing::TestWithParam<KindCase>
{
};

// Each case gets its own TempDir, so a name that one case makes ("link", "file.txt") never exists
// when another case runs.
TEST_P(KindOfPathTable, TellsFilesFoldersDevicesAndMissingPathsApart)
{
    TempDir dir;
    const std::string path = GetParam().make(dir.Path());
    EXPECT_EQ(KindOfPath(path), GetParam().expected) << path;
}

// Writes eight bytes, so kind tests see a file that is not empty; the path comes back in the form
// below gives.
std::string makeFile(const fs::path &folder, const std::string &name)
{
    const std::string path = below(folder, name);
    WriteFile(path, "contents");
    return path;
}

// create_directories also makes missing parents and does not fail when the folder already exists.
std::string makeFolder(const fs::path &folder, const std::string &name)
{
    fs::create_directories(folder / PathOf(name));
    return below(folder, name);
}

// Runs once, when the suite is instantiated; the lambdas capture nothing, so they can run later in
// any test. The Empty and BelowAFile rows fix that an empty path, or a file used as a folder,
// counts as Missing rather than raising an error.
std::vector<KindCase> kindCases()
{
    std::vector<KindCase> cases = {
        {"RegularFile", [](const fs::path &f) { return makeFile(f, "file.txt"); }, PathKind::RegularFile},
        {"EmptyFile",
         [](const fs::path &f) {
             WriteFile(below(f, "empty"), "");
             // Builds the same string again instead of keeping the first one; both calls give
             // equal text.
             return below(f, "empty");
         },
         PathKind::RegularFile},
        {"FileOutsideTheAnsiCodePage", [](const fs::path &f) { return makeFile(f, kCjkName + ".txt"); },
         PathKind::RegularFile},
        {"Folder", [](const fs::path &f) { return makeFolder(f, "folder"); }, PathKind::Folder},
        {"FolderWithItsSeparator", [](const fs::path &f) { return makeFolder(f, "folder") + kSeparator; },
         PathKind::Folder},
        {"FolderOutsideTheAnsiCodePage", [](const fs::path &f) { return makeFolder(f, kCjkName); },
         PathKind::Folder},
        {"Missing", [](const fs::path &f) { return below(f, "missing"); }, PathKind::Missing},
        {"InAMissingFolder", [](const fs::path &f) { return below(f, "missing/below"); }, PathKind::Missing},
        {"BelowAFile", [](const fs::path &f) { return makeFile(f, "file.txt") + kSeparator + "below"; },
         PathKind::Missing},
        // The same letters in a name the ANSI code page holds do not reach the other file.
        {"MissingNameBesideAnotherScript",
         [](const fs::path &f) {
             makeFile(f, kCjkName + ".txt");
             // The same bytes as kCjkName with its two three-byte groups swapped: a different name
             // of the same length, so a lookup that lost these characters could land on the file
             // made just above.
             return below(f, "\xE6\x96\x87\xE4\xB8\xAD.txt");
         },
         PathKind::Missing},
        {"Empty", [](const fs::path &) { return std::string(); }, PathKind::Missing},
        {"Device", [](const fs::path &) { return kDevice; }, PathKind::Other},
    };
#ifndef _WIN32
    // EXPECT rather than ASSERT inside the lambda, because ASSERT can only be used in a function
    // that returns void. Asking about a FIFO must not wait for a reader or writer.
    cases.push_back({"Fifo",
                     [](const fs::path &f) {
                         const std::string path = below(f, "fifo");
                         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                         return path;
                     },
                     PathKind::Other});
    // Links are followed.
    cases.push_back({"LinkToAFolder",
                     [](const fs::path &f) {
                         // The link resolves to a real folder, so the expected kind comes from its
                         // target, not from the link.
                         fs::create_directory_symlink(makeFolder(f, "target"), f / "link");
                         return below(f, "link");
                     },
                     PathKind::Folder});
    cases.push_back({"DanglingLink",
                     [](const fs::path &f) {
                         // "nowhere" is never made, so following the link fails and the kind is
                         // Missing; LookAtPathEntry below answers differently for the same entry.
                         fs::create_symlink(f / "nowhere", f / "link");
                         return below(f, "link");
                     },
                     PathKind::Missing});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, KindOfPathTable, testing::ValuesIn(kindCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// One file reached by several spellings of its path.
struct SpellingCase
{
    const char *name;
    // The spelling, from the folder's path and the file's path below it.
    std::function<std::string(const std::string &folder)> spell;
};

// The constructor runs for every test, making Sub/other (which IntoAFolderAndBack passes through)
// and the file all spellings must reach.
class OneFileManySpellings : public testing::TestWithParam<SpellingCase>
{
protected:
    OneFileManySpellings()
    {
        fs::create_directories(dir.Path() / "Sub" / "other");
        WriteFile(file, kContents);
    }

    // Thirteen bytes; SizeOfFile of every spelling must give exactly this.
    static constexpr std::string_view kContents = "the same file";
    // Must stay declared before folder and file: members are initialised in declaration order, and
    // both of them read dir.Path().
    TempDir dir;
    const std::string folder = Utf8Of(dir.Path());
    const std::string file = below(dir.Path(), "Sub/" + kCjkName + ".bin");
};

TEST_P(OneFileManySpellings, IsTheSameFileOfTheSameSize)
{
    const std::string spelling = GetParam().spell(folder);
    // The file as made must have an identity; otherwise comparing nullopt with nullopt would pass
    // for every spelling.
    const std::optional<FileIdentity> original = IdentifyFile(file);
    ASSERT_TRUE(original.has_value());
    EXPECT_EQ(IdentifyFile(spelling), original) << spelling;
    // Both argument orders are checked, so AreSameFile must be symmetric.
    EXPECT_TRUE(AreSameFile(file, spelling)) << spelling;
    EXPECT_TRUE(AreSameFile(spelling, file)) << spelling;
    EXPECT_EQ(KindOfPath(spelling), PathKind::RegularFile) << spelling;
    EXPECT_EQ(SizeOfFile(spelling), std::optional<std::uint64_t>(kContents.size())) << spelling;
}

// The lambdas capture name by value because they run after this function has returned.
std::vector<SpellingCase> spellings()
{
    const std::string name = kCjkName + ".bin";
    std::vector<SpellingCase> cases = {
        {"AsMade", [=](const std::string &f) { return f + kSeparator + "Sub" + kSeparator + name; }},
        {"DotFolders",
         [=](const std::string &f) {
             return f + kSeparator + "." + kSeparator + "Sub" + kSeparator + "." + kSeparator + name;
         }},
        {"IntoAFolderAndBack",
         [=](const std::string &f) {
             // Goes down into Sub/other and back up with "..", so "other" must exist for a lookup
             // that resolves each step on disk.
             return f + kSeparator + "Sub" + kSeparator + "other" + kSeparator + ".." + kSeparator + name;
         }},
        {"HardLink",
         [=](const std::string &f) {
             const std::string link = f + kSeparator + "link " + kCjkName;
             // A hard link shares no text with the original path, so only the file's identity, not
             // its spelling, can tie the two together.
             fs::create_hard_link(PathOf(f + kSeparator + "Sub" + kSeparator + name), PathOf(link));
             return link;
         }},
    };
#ifdef _WIN32
    // Windows names ignore letter case and take either separator.
    const auto WithSlashes = [](std::string path) {
        // Only the folder part is rewritten; the rest of each spelling is written out with its own
        // separators.
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    };
    cases.push_back({"OtherLetterCase", [=](const std::string &f) { return f + "\\SUB\\" + name; }});
    cases.push_back(
        {"ForwardSlashes", [=](const std::string &f) { return WithSlashes(f) + "/Sub/" + name; }});
    // Letter case differs from the folder made ("sub", "OTHER") and both separators appear in one
    // path.
    cases.push_back({"MixedSeparatorsAndDots",
                     [=](const std::string &f) { return WithSlashes(f) + "/sub\\OTHER/..\\" + name; }});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Spellings, OneFileManySpellings, testing::ValuesIn(spellings()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PathQueries, TwoFilesWithTheSameContentsAreNotTheSameFile)
{
    TempDir dir;
    // Both names would be "?.bin" in an ANSI code page of the West.
    const std::string first = below(dir.Path(), "\xE4\xB8\xAD.bin");
    const std::string second = below(dir.Path(), "\xE6\x96\x87.bin");
    WriteFile(first, "equal");
    WriteFile(second, "equal");
    const auto one = IdentifyFile(first);
    const auto other = IdentifyFile(second);
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(other.has_value());
    // Identity is not taken from contents: equal bytes in two files still give two identities.
    EXPECT_NE(*one, *other);
    EXPECT_FALSE(AreSameFile(first, second));
    EXPECT_TRUE(AreSameFile(first, first));
}

TEST(PathQueries, AMissingFileIsNoFileAtAll)
{
    TempDir dir;
    const std::string file = below(dir.Path(), "file");
    const std::string missing = below(dir.Path(), "missing");
    WriteFile(file, "x");
    EXPECT_EQ(IdentifyFile(missing), std::nullopt);
    EXPECT_EQ(IdentifyFile(""), std::nullopt);
    // Both identities are nullopt here and would compare equal as optionals, so AreSameFile must
    // answer false whenever either path is missing, not just compare identities.
    EXPECT_FALSE(AreSameFile(missing, missing)) << "two missing files are not one file";
    EXPECT_FALSE(AreSameFile(file, missing));
    EXPECT_FALSE(AreSameFile(missing, file));
}

TEST(PathQueries, AFolderIsItselfThroughItsDotButNotTheFileInIt)
{
    TempDir dir;
    const std::string folder = makeFolder(dir.Path(), kLatinName);
    // Relies on the folder made on the line before, and kLatinName + "/f" takes its separator
    // through below.
    const std::string file = makeFile(dir.Path(), kLatinName + "/f");
    EXPECT_TRUE(AreSameFile(folder, folder + kSeparator + "."));
    // ".." after the folder must reach the temporary folder itself, the parent of the folder just
    // made.
    EXPECT_TRUE(AreSameFile(Utf8Of(dir.Path()), folder + kSeparator + ".."));
    EXPECT_FALSE(AreSameFile(folder, file));
}

struct SizeCase
{
    const char *name;
    std::function<std::string(const fs::path &folder)> make;
    std::optional<std::uint64_t> expected;
};

class SizeOfFileTable : public testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeOfFileTable, IsTheSizeOfARegularFileOnly)
{
    TempDir dir;
    const std::string path = GetParam().make(dir.Path());
    EXPECT_EQ(SizeOfFile(path), GetParam().expected) << path;
}

// Fills the file with PatternBytes of the asked length, so the expected size is that length.
std::string makeSized(const fs::path &folder, const std::string &name, std::size_t size)
{
    const std::string path = below(folder, name);
    WriteFile(path, test::PatternBytes(size));
    return path;
}

// An empty file gives 0, which must differ from the nullopt given for a folder, a missing path and
// a device.
INSTANTIATE_TEST_SUITE_P(
    Paths, SizeOfFileTable,
    testing::Values(SizeCase {"EmptyFile", [](const fs::path &f) { return makeSized(f, "empty", 0); }, 0},
                    SizeCase {"File", [](const fs::path &f) { return makeSized(f, "file", 70001); }, 70001},
                    SizeCase {"FileOutsideTheAnsiCodePage",
                              [](const fs::path &f) { return makeSized(f, kCjkName, 3); }, 3},
                    SizeCase {"Folder", [](const fs::path &f) { return makeFolder(f, "folder"); },
                              std::nullopt},
                    SizeCase {"Missing", [](const fs::path &f) { return below(f, "missing"); }, std::nullopt},
                    SizeCase {"Device", [](const fs::path &) { return kDevice; }, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct LookCase
{
    const char *name;
    std::function<std::string(const fs::path &folder)> make;
    PathEntryLook expected;
};

class LookAtPathEntryTable : public testing::TestWithParam<LookCase>
{
};

// One look must tell what the two separate queries tell.
TEST_P(LookAtPathEntryTable, TellsWhatPathEntryExistsAndSizeOfFileTell)
{
    TempDir dir;
    const std::string path = GetParam().make(dir.Path());
    const PathEntryLook look = LookAtPathEntry(path);
    EXPECT_EQ(look.exists, GetParam().expected.exists) << path;
    EXPECT_EQ(look.fileSize, GetParam().expected.fileSize) << path;
    EXPECT_EQ(look.exists, PathEntryExists(path)) << path;
    // Cross-checks the single look against the two separate queries, so all three must agree on
    // every row.
    EXPECT_EQ(look.fileSize, SizeOfFile(path)) << path;
}

// The links show the split: exists looks at the entry itself, while fileSize follows the link,
// giving the target's 12345 bytes for a link to a file and none for a dangling one.
std::vector<LookCase> lookCases()
{
    std::vector<LookCase> cases {
        {"File", [](const fs::path &f) { return makeSized(f, "file", 70001); }, {true, 70001}},
        {"EmptyFile", [](const fs::path &f) { return makeSized(f, "empty", 0); }, {true, 0}},
        {"Folder", [](const fs::path &f) { return makeFolder(f, "folder"); }, {true, std::nullopt}},
        {"Missing", [](const fs::path &f) { return below(f, "missing"); }, {false, std::nullopt}},
        {"Empty", [](const fs::path &) { return std::string(); }, {false, std::nullopt}},
    };
#ifndef _WIN32
    cases.push_back({"LinkToAFile",
                     [](const fs::path &f) {
                         fs::create_symlink(makeSized(f, "target", 12345), f / "link");
                         return below(f, "link");
                     },
                     {true, 12345}});
    cases.push_back({"LinkToAFolder",
                     [](const fs::path &f) {
                         fs::create_directory_symlink(makeFolder(f, "target"), f / "link");
                         return below(f, "link");
                     },
                     {true, std::nullopt}});
    // Unlike KindOfPath, which calls this path Missing, the entry itself exists, so exists is
    // true.
    cases.push_back({"DanglingLink",
                     [](const fs::path &f) {
                         fs::create_symlink(f / "nowhere", f / "link");
                         return below(f, "link");
                     },
                     {true, std::nullopt}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, LookAtPathEntryTable, testing::ValuesIn(lookCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Enters a folder for the life of the object and goes back to the one before.
class ScopedCurrentFolder
{
public:
    // previous_ is taken before the change; if entering throws, no destructor runs, and none is
    // needed because the current folder never changed.
    explicit ScopedCurrentFolder(const std::string &folder)
        : previous_(fs::current_path())
    {
        fs::current_path(PathOf(folder));
    }
    // The current folder is shared by the whole process, so every test that changes it must
    // restore it before the next test runs.
    ~ScopedCurrentFolder() { fs::current_path(previous_); }
    ScopedCurrentFolder(const ScopedCurrentFolder &) = delete;
    ScopedCurrentFolder &operator=(const ScopedCurrentFolder &) = delete;

private:
    fs::path previous_;
};

// The names the platform's own listing gives for the entries of folder that match a mask.
std::vector<std::string> listedNames(const std::string &folder, const std::string &mask)
{
    std::vector<std::string> names;
    DirectoryListing listing(folder, mask, kFaDirectory);
    // Keeps going until Next returns an empty result; "." and ".." are dropped so only named
    // entries remain.
    while (const auto entry = listing.Next())
        if (entry->name != "." && entry->name != "..")
            names.push_back(entry->name);
    return names;
}

struct FolderNameCase
{
    const char *name;
    std::string folderName;
};

class CurrentFolderNamed : public testing::TestWithParam<FolderNameCase>
{
protected:
    TempDir dir;
    // GetParam is usable while the fixture is built, and dir is declared first, so the folder is
    // made inside it.
    const std::string folder = makeFolder(dir.Path(), GetParam().folderName);
};

TEST_P(CurrentFolderNamed, IsTheFolderEnteredWithItsNameAsTheListingGivesIt)
{
    // entered is a local, so it is destroyed, and the old folder restored, before the fixture's
    // TempDir removes the folder.
    const ScopedCurrentFolder entered(folder);
    std::error_code error;
    const std::string current = CurrentFolder(error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(std::string(ExtractFileName(current)), GetParam().folderName);
    // The folder's own name is the mask, so the listing must return exactly one entry spelled as
    // CurrentFolder spells it; a change of case, lost characters or collapsed spaces would fail
    // here.
    EXPECT_EQ(listedNames(Utf8Of(dir.Path()), GetParam().folderName),
              (std::vector<std::string> {std::string(ExtractFileName(current))}));
    EXPECT_TRUE(AreSameFile(current, folder)) << current;
    EXPECT_TRUE(AreSameFile(ExtractFileFolder(current), Utf8Of(dir.Path()))) << current;
}

TEST_P(CurrentFolderNamed, RelativePathsAreMadeWholeAgainstIt)
{
    const ScopedCurrentFolder entered(folder);
    std::error_code error;
    const std::string current = CurrentFolder(error);
    ASSERT_FALSE(error) << error.message();
    const std::string fileName = kCjkName + " " + kLatinName + ".txt";
    WriteFile(below(dir.Path(), GetParam().folderName + "/" + fileName), "found");

    const std::string whole = AbsolutePath(fileName, error);
    ASSERT_FALSE(error) << error.message();
    // A relative name is joined to the current folder with a single separator and nothing else
    // changes.
    EXPECT_EQ(whole, current + kSeparator + fileName);
    EXPECT_EQ(test::ReadFile(whole), "found");

    // "sub" does not exist in the entered folder, so "./sub/.." must be removed from the text;
    // "./sub/..\name" then gives current + separator + name.
    const std::string normal = NormalAbsolutePath("./sub/.." + kSeparator + fileName, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(normal, current + kSeparator + fileName);

    // "." and ".." are checked by identity, since the text of a normal path may differ from the
    // current folder's spelling.
    EXPECT_TRUE(AreSameFile(NormalAbsolutePath(".", error), current));
    EXPECT_FALSE(error);
    EXPECT_TRUE(AreSameFile(NormalAbsolutePath("..", error), Utf8Of(dir.Path())));
    EXPECT_FALSE(error);
}

INSTANTIATE_TEST_SUITE_P(Names, CurrentFolderNamed,
                         testing::Values(FolderNameCase {"Ascii", "plain"},
                                         FolderNameCase {"Latin", kLatinName},
                                         FolderNameCase {"Cjk", kCjkName},
                                         FolderNameCase {"Spaces", "with  two spaces"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PathQueries, AnAbsolutePathStaysAsItIsAndIsNormalisedByItsText)
{
    TempDir dir;
    const std::string folder = makeFolder(dir.Path(), kCjkName);
    const std::string file = folder + kSeparator + kLatinName;
    std::error_code error;
    // An absolute path comes back unchanged and leaves error clear.
    EXPECT_EQ(AbsolutePath(file, error), file);
    EXPECT_FALSE(error);
    // Nothing below needs to exist: "." and ".." are taken out by the text alone.
    EXPECT_EQ(NormalAbsolutePath(folder + kSeparator + "." + kSeparator + "missing" + kSeparator + ".."
                                     + kSeparator + kLatinName,
                                 error),
              file);
    EXPECT_FALSE(error);
}

#ifndef _WIN32
// Only POSIX lets the current folder be removed while a process is in it.
TEST(PathQueries, AFolderThatIsGoneGivesAnErrorAndNoPath)
{
    TempDir dir;
    const std::string folder = makeFolder(dir.Path(), "gone");
    // Declared after dir, so it is destroyed first and leaves the removed folder before TempDir
    // cleans up; the folder it returns to still exists.
    const ScopedCurrentFolder entered(folder);
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    std::error_code error;
    EXPECT_EQ(CurrentFolder(error), "");
    EXPECT_TRUE(error);
    // Cleared between calls so each check sees only the error of its own call.
    error.clear();
    EXPECT_EQ(AbsolutePath("file", error), "");
    EXPECT_TRUE(error);
    error.clear();
    // A relative path cannot be made whole without a current folder, so both functions return an
    // empty string with the error set.
    EXPECT_EQ(NormalAbsolutePath("file", error), "");
    EXPECT_TRUE(error);
}
#endif

} // namespace
} // namespace morvane
