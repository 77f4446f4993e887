/*
 * Checks ArchiveEntryModel against one crafted archive of six entries: the tree of merged folders,
 * the flat view, sorting by each column, the filter's texts and masks, the entries that a
 * selection or a drag stands for, checksum states, very deep names and an unreadable directory.
 * The EntryModel fixture writes the archive, opens an ArchiveReader on it and builds the model
 * over that reader. A QAbstractItemModelTester watches the model, and a message handler turns its
 * warnings into test failures. The parameterised suites reuse the fixture and compare the flat
 * view's names, which FlatNames reads by switching the model to flat and back.
 */
#include "CaseName.h"
#include "Pod3Presets.h"
#include "QtPrinters.h"
#include "QtText.h"
#include "TestFiles.h"

#include "archivewindow/ArchiveEntryModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace morvane {
namespace {

using test::CraftArchive;
using test::CraftedEntry;
using test::PrintTo;
using test::Q;
using test::TempDir;
using test::WriteFile;

// Names in several folders, one folder spelt in two letter cases and a Windows-1252 capital.
const std::vector<CraftedEntry> kEntries = {
    {"SONS\\Tir.wav", std::string(30, 'a')},       {"readme.txt", std::string(5, 'b')},
    {"sons\\explosion.WAV", std::string(70, 'c')}, {"Data\\\xC9T\xC9\\b.bin", std::string(10, 'd')},
    {"Data\\a.bin", std::string(1, 'e')},          {"Data\\\xC9t\xE9\\c.txt", std::string(2, 'f')},
};

// The model tester's findings fail the test that made them.
void failOnModelTestWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only non-debug messages of the model tester's category count as failures. Every other
    // message is dropped, because this handler does not hand anything on to the one it replaced.
    if (type != QtDebugMsg && context.category != nullptr && QByteArray(context.category) == "qt.modeltest")
        ADD_FAILURE() << message.toStdString();
}

// The construction order matters. The handler is installed first, so warnings from the tester's
// first pass over the model are caught. The archive file must exist before the reader opens it,
// and the reader must exist before the model is built over it.
class EntryModel : public testing::Test
{
protected:
    // previousHandler is declared first, so it is initialised first and the handler is in place
    // before any other member does its work.
    EntryModel()
        : previousHandler(qInstallMessageHandler(failOnModelTestWarning))
    {
        // Entry indices 0 to 5 follow kEntries, and the tests below rely on that directory order.
        WriteFile(dir / "a.pod", CraftArchive(kEntries));
        // The model is given a reference to this reader, so the reader is declared before the
        // model and outlives it.
        reader = std::make_unique<ArchiveReader>(dir / "a.pod");
        model = std::make_unique<ArchiveEntryModel>(*reader);
        // Checks every index, parent and row count the views rely on, after every change.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    // Reads the NameColumn text of each row under parent, one level only; with no parent it reads
    // the top level.
    QStringList Names(const QModelIndex &parent = {}) const
    {
        QStringList names;
        // rowCount is read again on each pass, which is harmless because nothing changes the model
        // inside the loop.
        for (int row = 0; row < model->rowCount(parent); ++row)
            names << model->index(row, ArchiveEntryModel::NameColumn, parent).data().toString();
        return names;
    }

    // Finds a row under parent by its shown name in column 0. Only that one level is searched.
    QModelIndex Child(const QString &name, const QModelIndex &parent = {}) const
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == name)
                return index;
        }
        // A missing name fails the test but still returns an invalid index, so later checks go on
        // and report their own failures.
        ADD_FAILURE() << name.toStdString() << " not shown";
        return {};
    }

    // Every shown entry's whole name, in the order a flat view shows them.
    QStringList FlatNames()
    {
        // Flat mode is turned back off, so a test that calls this helper keeps seeing the tree.
        model->SetFlat(true);
        QStringList names = Names();
        model->SetFlat(false);
        return names;
    }

    // The tester is destroyed before the handler is restored, so anything it reports while the
    // model is still alive still becomes a failure.
    ~EntryModel() override
    {
        tester.reset();
        qInstallMessageHandler(previousHandler);
    }

    // Holds the handler that qInstallMessageHandler returned, so the destructor can put it back.
    QtMessageHandler previousHandler;
    // Declared before reader and model, so the folder and the archive in it outlive them both.
    TempDir dir;
    std::unique_ptr<ArchiveReader> reader;
    std::unique_ptr<ArchiveEntryModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The crafted names merge "SONS" and "sons" into one folder, and "ÉTÉ" and "Été" into one; the
// first spelling met in directory order is the one shown.
TEST_F(EntryModel, FoldersFirstThenEntriesWithFoldersMergedWhateverTheirLetterCase)
{
    // Folders by name; entries in directory order until a column is chosen.
    EXPECT_EQ(Names(), (QStringList {"Data", "SONS", "readme.txt"}));
    // Tir.wav comes before explosion.WAV here because no column is sorted yet, so directory order
    // (entry 0, then entry 2) holds.
    const QModelIndex sons = Child("SONS");
    EXPECT_EQ(Names(sons), (QStringList {"Tir.wav", "explosion.WAV"}));
    // parent() of a child must give back the very index the row was reached through, which the
    // views need in order to walk back up the tree.
    EXPECT_EQ(model->parent(model->index(1, 0, sons)), sons);
    const QModelIndex data = Child("Data");
    EXPECT_EQ(Names(data), (QStringList {"ÉTÉ", "a.bin"}));
    EXPECT_EQ(Names(Child("ÉTÉ", data)), (QStringList {"b.bin", "c.txt"}));
    // The folder path keeps the archive's own bytes and the spelling met first, not the text shown
    // on screen.
    EXPECT_EQ(model->FolderPathAt(Child("ÉTÉ", data)), "Data\\\xC9T\xC9");
    EXPECT_EQ(model->Shown().count, kEntries.size());
    // 118 is the sum of every entry's size: 30 + 5 + 70 + 10 + 1 + 2.
    EXPECT_EQ(model->Shown().bytes, 118u);
    // A folder's size is the sum of the entries below it. Row 0 of Data is the merged ÉTÉ folder,
    // holding b.bin (10) and c.txt (2), which gives 12.
    EXPECT_EQ(model->index(0, ArchiveEntryModel::SizeColumn, data).data().toString(), "12");
}

// In flat mode each entry is one row, named by its whole path, and no folders appear.
TEST_F(EntryModel, FlatViewListsWholeNamesInDirectoryOrder)
{
    // The expected list is kEntries in the same order, with the folder spellings left unmerged.
    model->SetFlat(true);
    EXPECT_EQ(Names(),
              (QStringList {"SONS\\Tir.wav", "readme.txt", "sons\\explosion.WAV", "Data\\ÉTÉ\\b.bin",
                            "Data\\a.bin", "Data\\Été\\c.txt"}));
    // Flat rows are top-level rows with no children.
    EXPECT_FALSE(model->parent(model->index(3, 0)).isValid());
    EXPECT_EQ(model->rowCount(model->index(3, 0)), 0);
}

// One sort case: the column and order passed to sort(), and the flat names expected afterwards.
struct SortCase
{
    // Becomes the gtest name of the instantiated case.
    const char *name;
    // A column of -1 asks for the directory order again.
    int column;
    Qt::SortOrder order;
    QStringList flat;
};

// A fixture with its parameters, so each SortCase runs against a fresh model.
class EntryModelSort : public EntryModel, public testing::WithParamInterface<SortCase>
{
};

// Reading the order through FlatNames checks that the sort reaches every entry, including the ones
// nested in folders.
TEST_P(EntryModelSort, OrdersEveryEntryByTheColumn)
{
    // The sort is applied in tree mode and then read in flat mode, so the order has to survive a
    // mode switch.
    model->sort(GetParam().column, GetParam().order);
    EXPECT_EQ(FlatNames(), GetParam().flat);
}

// The expected lists show these rules. Names compare whole paths without regard to letter case, so
// "sons\explosion.WAV" comes before "SONS\Tir.wav". Sizes 1, 2, 5, 10, 30 and 70 give the Size
// order. The crafted data offsets rise with directory order, so OffsetDescending is the reverse of
// DirectoryOrder.
INSTANTIATE_TEST_SUITE_P(Columns, EntryModelSort,
                         testing::Values(SortCase {"NameIgnoringCase",
                                                   ArchiveEntryModel::NameColumn,
                                                   Qt::AscendingOrder,
                                                   {"Data\\a.bin", "Data\\ÉTÉ\\b.bin", "Data\\Été\\c.txt",
                                                    "readme.txt", "sons\\explosion.WAV", "SONS\\Tir.wav"}},
                                         SortCase {"NameDescending",
                                                   ArchiveEntryModel::NameColumn,
                                                   Qt::DescendingOrder,
                                                   {"SONS\\Tir.wav", "sons\\explosion.WAV", "readme.txt",
                                                    "Data\\Été\\c.txt", "Data\\ÉTÉ\\b.bin", "Data\\a.bin"}},
                                         SortCase {"Size",
                                                   ArchiveEntryModel::SizeColumn,
                                                   Qt::AscendingOrder,
                                                   {"Data\\a.bin", "Data\\Été\\c.txt", "readme.txt",
                                                    "Data\\ÉTÉ\\b.bin", "SONS\\Tir.wav",
                                                    "sons\\explosion.WAV"}},
                                         SortCase {"OffsetDescending",
                                                   ArchiveEntryModel::OffsetColumn,
                                                   Qt::DescendingOrder,
                                                   {"Data\\Été\\c.txt", "Data\\a.bin", "Data\\ÉTÉ\\b.bin",
                                                    "sons\\explosion.WAV", "readme.txt", "SONS\\Tir.wav"}},
                                         SortCase {"DirectoryOrder",
                                                   -1,
                                                   Qt::AscendingOrder,
                                                   {"SONS\\Tir.wav", "readme.txt", "sons\\explosion.WAV",
                                                    "Data\\ÉTÉ\\b.bin", "Data\\a.bin", "Data\\Été\\c.txt"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Folders stay above the files whichever way names are sorted; only their order among themselves
// changes.
TEST_F(EntryModel, SortingByNameOrdersFoldersToo)
{
    model->sort(ArchiveEntryModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(Names(), (QStringList {"SONS", "Data", "readme.txt"}));
    model->sort(ArchiveEntryModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(Names(), (QStringList {"Data", "SONS", "readme.txt"}));
    // Inside a folder, explosion sorts before Tir once case is ignored, the reverse of directory
    // order.
    EXPECT_EQ(Names(Child("SONS")), (QStringList {"explosion.WAV", "Tir.wav"}));
}

// One filter case: the text typed into the filter and the flat names expected to remain.
struct FilterCase
{
    const char *name;
    const char *filter; // UTF-8, as typed
    QStringList flat; // in directory order
};

// A fixture with its parameters; each FilterCase gets a fresh, unfiltered model.
class EntryModelFilter : public EntryModel, public testing::WithParamInterface<FilterCase>
{
};

// The shown count must equal the number of rows left, so the status line agrees with the view.
TEST_P(EntryModelFilter, ShowsTheMatchingEntriesIgnoringLetterCase)
{
    model->SetFilter(QString::fromUtf8(GetParam().filter));
    EXPECT_EQ(FlatNames(), GetParam().flat);
    EXPECT_EQ(model->Shown().count, std::size_t(GetParam().flat.size()));
}

// The expected lists show these rules. Text without a wildcard matches anywhere in the whole name.
// A mask without a backslash is matched against the file name only, so "d*" finds nothing even
// though the Data folder starts with d. A mask with a backslash is matched against the whole name,
// and there "data\*.bin" reaches into the ÉTÉ folder. "été\" matches both accented spellings, and
// a character the names cannot hold matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, EntryModelFilter,
    testing::Values(
        FilterCase {"PlainTextAnywhereInTheName", "SONS", {"SONS\\Tir.wav", "sons\\explosion.WAV"}},
        FilterCase {"AccentedCapitals", "été\\", {"Data\\ÉTÉ\\b.bin", "Data\\Été\\c.txt"}},
        FilterCase {"MaskOnTheFileName", "*.wav", {"SONS\\Tir.wav", "sons\\explosion.WAV"}},
        FilterCase {"MaskDoesNotSpanFolders", "d*", {}},
        FilterCase {"MaskWithBackslashOnTheWholeName", "data\\*.bin", {"Data\\ÉTÉ\\b.bin", "Data\\a.bin"}},
        FilterCase {"QuestionMark", "?.bin", {"Data\\ÉTÉ\\b.bin", "Data\\a.bin"}},
        FilterCase {"NoMatch", "nothing", {}}, FilterCase {"CharacterTheNamesCannotHold", "中", {}},
        FilterCase {"Empty",
                    "",
                    {"SONS\\Tir.wav", "readme.txt", "sons\\explosion.WAV", "Data\\ÉTÉ\\b.bin", "Data\\a.bin",
                     "Data\\Été\\c.txt"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Only Data\Été\c.txt matches. Folders with no matching entry below them are hidden, and Shown()
// counts that single entry of 2 bytes.
TEST_F(EntryModel, FilterHidesFoldersWithoutMatchesAndCountsWhatIsShown)
{
    model->SetFilter("c.txt");
    EXPECT_EQ(Names(), (QStringList {"Data"}));
    // The merged folder still shows the spelling met first, ÉTÉ, even though the matching entry
    // was stored under Été.
    EXPECT_EQ(Names(Child("Data")), (QStringList {"ÉTÉ"}));
    EXPECT_EQ(model->Shown().count, 1u);
    EXPECT_EQ(model->Shown().bytes, 2u);
}

// EntriesOf turns a selection into entry indices, sorted in ascending order and without
// duplicates.
TEST_F(EntryModel, AFolderStandsForEveryShownEntryBelowIt)
{
    const QModelIndex data = Child("Data");
    // Data holds entries 3 (ÉTÉ\b.bin), 4 (a.bin) and 5 (Été\c.txt).
    EXPECT_EQ(model->EntriesOf({data}), (std::vector<std::uint32_t> {3, 4, 5}));
    // An entry also selected through its folder counts once.
    EXPECT_EQ(model->EntriesOf({data, model->index(1, 0, data), Child("readme.txt")}),
              (std::vector<std::uint32_t> {1, 3, 4, 5}));
    // Under the filter a folder stands only for its shown entries, so c.txt (entry 5) drops out.
    model->SetFilter("*.bin");
    EXPECT_EQ(model->EntriesOf({Child("Data")}), (std::vector<std::uint32_t> {3, 4}));
    // TotalsOf adds the sizes of the given entries: 10 for b.bin and 1 for a.bin make 11.
    EXPECT_EQ(model->TotalsOf({3, 4}).bytes, 11u);
}

// Flat mode is used so that each row is the entry with the same index, and the states vector lines
// up with the rows.
TEST_F(EntryModel, ChecksumStatesFromAVerificationAreShown)
{
    model->SetFlat(true);
    const QModelIndex first = model->index(0, ArchiveEntryModel::ChecksumColumn);
    // Before any verification an entry shows "not stored".
    EXPECT_EQ(first.data().toString(), "not stored");
    std::vector<ChecksumState> states(kEntries.size(), ChecksumState::Matches);
    states[0] = ChecksumState::DoesNotMatch;
    // The vector is indexed by entry: entry 0 gets DoesNotMatch and every other entry gets
    // Matches.
    model->SetChecksumStates(states);
    EXPECT_EQ(model->index(0, ArchiveEntryModel::ChecksumColumn).data().toString(), "DOES NOT MATCH");
    EXPECT_EQ(model->index(1, ArchiveEntryModel::ChecksumColumn).data().toString(), "matches");
}

// The drag callback receives two lists: every entry under the dragged rows, each once, and the
// outermost names the drag is made of. Whatever URLs it returns become the mime data.
TEST_F(EntryModel, DraggedFoldersCarryTheirRowsOnce)
{
    std::vector<std::string> roots;
    std::vector<std::uint32_t> entries;
    // The callback keeps its arguments so they can be checked, and returns one placeholder URL
    // that is never read.
    model->SetDragFiles(
        [&](const std::vector<std::uint32_t> &dragged, const std::vector<std::string> &outer) {
            entries = dragged;
            roots = outer;
            return QList<QUrl> {QUrl::fromLocalFile(Q(dir / "x"))};
        });
    const QModelIndex data = Child("Data");
    const QModelIndex ete = Child("ÉTÉ", data);
    const std::unique_ptr<QMimeData> mime(
        model->mimeData({data, ete, model->index(0, 0, ete), Child("readme.txt"), Child("SONS")}));
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->urls().size(), 1);
    // Roots are sorted here because only their set is checked, not the order mimeData gives them
    // in.
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (std::vector<std::string> {"Data", "SONS", "readme.txt"}));
    // Data gives 3, 4 and 5, readme.txt gives 1, and SONS gives 0 and 2, each once.
    EXPECT_EQ(entries, (std::vector<std::uint32_t> {0, 1, 2, 3, 4, 5}));
}

// A name of 32,000 folders (64 KB) is shown as folders down to a bounded depth, the deepest of
// them named by the rest of its path, so that opening it costs time and memory in proportion to
// the name, not to its square.
TEST(EntryModelOfDeepNames, ShowsFoldersDownToABoundedDepth)
{
    // Uses its own archive rather than the fixture's, so it stands on a plain gtest TEST.
    TempDir dir;
    std::string folders = "a";
    // Builds 32,000 parts named "a" separated by backslashes, so about 64,000 bytes.
    for (int part = 1; part < 32'000; ++part)
        folders += "\\a";
    // The second entry, "A\a\b.txt", merges into the same first two folders despite its case, so
    // the depth limit is checked next to a folder that also holds a file.
    WriteFile(dir / "deep.pod", CraftArchive({{folders + "\\x", "1"}, {"A\\a\\b.txt", "2"}}));
    const ArchiveReader reader(dir / "deep.pod");
    ArchiveEntryModel model(reader);

    QModelIndex folder = model.index(0, 0);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.FolderPathAt(folder), "a");
    const QModelIndex second = model.index(0, 0, folder);
    // Row 0 of a\a is the next folder down and row 1 is b.txt, since folders come first.
    ASSERT_EQ(model.rowCount(second), 2) << "a\\a holds a folder and b.txt";
    EXPECT_EQ(model.index(1, 0, second).data().toString(), "b.txt");
    std::uint32_t depth = 1;
    // Descends through row 0 until that row is an entry and no longer a folder. The ASSERT_LE
    // stops the loop if the depth bound is not kept.
    while (model.EntryAt(model.index(0, 0, folder)) == nullptr) {
        folder = model.index(0, 0, folder);
        ASSERT_TRUE(folder.isValid());
        ++depth;
        ASSERT_LE(depth, ArchiveEntryModel::kDeepestFolder);
    }
    // The bound is exact: the chain is far deeper than kDeepestFolder, so the last folder is
    // reached at that depth.
    EXPECT_EQ(depth, ArchiveEntryModel::kDeepestFolder);
    // The deepest folder shows the rest of the path, and stands for the whole of it.
    EXPECT_TRUE(folder.data().toString().startsWith("a\\a\\a"))
        << folder.data().toString().left(20).toStdString();
    // Even though it is shown shortened, the deepest folder's path is the whole chain of 32,000
    // folder names.
    EXPECT_EQ(model.FolderPathAt(folder), folders);
    // The entry "x" sits directly under that last folder.
    EXPECT_EQ(model.index(0, 0, folder).data().toString(), "x");
    // The top folder stands for both entries, the deep one and A\a\b.txt.
    EXPECT_EQ(model.EntriesOf({model.index(0, 0)}), (std::vector<std::uint32_t> {0, 1}));
}

TEST(EntryModelOfDamage, AnArchiveWhoseEntriesCannotBeReadHasNoRows)
{
    TempDir dir;
    std::string bytes = CraftArchive(kEntries);
    // 264 and 0x7FFFFFF0 are taken from this test's own comment; the rest of the archive stays as
    // crafted.
    test::PutLE32(bytes, 264, 0x7FFFFFF0); // the directory past the end
    WriteFile(dir / "bad.pod", bytes);
    const ArchiveReader reader(dir / "bad.pod");
    // The test only means something if the reader itself refuses the archive, so this is an
    // assertion and not an expectation.
    ASSERT_FALSE(reader.Readable());
    ArchiveEntryModel model(reader);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Shown().count, 0u);
    // Filtering and sorting an empty model must not bring rows back or upset the model tester.
    model.SetFilter("a");
    model.sort(ArchiveEntryModel::NameColumn);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace morvane
