/*
 * Drives ArchiveWindow through its real widgets and commands against archives built on disk. It
 * covers the header display and status line, the filter and flat-view shortcuts, extraction with
 * its questions about existing files, cancellation, refused names, damage, verification, header
 * editing, the saved response list, dragging, and opening windows from the main form. The fixture
 * builds a two-entry POD3 archive from a response file. The fixture's user stub answers folder,
 * file and dialog requests, and each answer is queued before the command that asks for it.
 * Commands that start work on a thread go through RunAndWait, which returns once workFinished has
 * been seen, so reports and files are checked afterwards.
 */
#include "ArchiveBytes.h"
#include "ArchiveFixture.h"
#include "ArchiveMaker.h"
#include "CaseName.h"
#include "Pod3Presets.h"
#include "QtText.h"

#include "archivewindow/ArchiveEntryModel.h"
#include "archivewindow/ArchiveReportDialog.h"
#include "archivewindow/ExistingFileDialog.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <filesystem>

namespace morvane {
namespace {

using test::ArchiveCommandFixture;
using test::PathOf;
using test::PrintTo;
using test::Q;
using test::ReadFile;
using test::Shown;
using test::WriteFile;

class ArchiveWindowTest : public ArchiveCommandFixture
{
protected:
    ArchiveWindowTest()
    {
        response = WriteResponseFile("list.txt");
        CreateArchive(response, archive, {"Mon add-on", "3", "1200", "Ren\xE9", "(c) 2026"});
        // LastExtractionFolder is static and shared by every window, so it is cleared here;
        // otherwise one test's chosen folder would become the next test's start folder.
        ArchiveWindow::LastExtractionFolder().clear();
    }

    ArchiveWindow &OpenWindow(const std::string &path)
    {
        // Windows are created with the fixture's form_Dialog as their parent.
        ArchiveWindow *window = ArchiveWindow::Open(Q(path), &windows.form_Dialog, nullptr);
        EXPECT_NE(window, nullptr);
        // Throwing stops the test at once, so no later line dereferences a window that was never
        // opened.
        if (window == nullptr)
            throw std::runtime_error("not opened");
        return *window;
    }

    // Another writer's archive whose second entry's data no longer gives its checksum.
    std::string ForeignWithADamagedEntry()
    {
        // Receives the data offsets of the archive's entries, so one entry's bytes can be changed.
        test::MadeOffsets offsets;
        std::string bytes = test::MakeForeignArchive(test::ThreeForeignFiles(), {}, &offsets);
        // Flipping one bit in the first data byte of entry 1 leaves the directory readable, but
        // that entry's checksum no longer matches its data.
        bytes[offsets.data[1]] ^= 1;
        const std::string path = dir / "foreign.pod";
        WriteFile(path, bytes);
        return path;
    }

    // Shortcuts reach the active window only.
    static void Activate(QWidget &window)
    {
        window.activateWindow();
        // Keyboard tests fail here if the window system never activates the window, since their
        // shortcuts would not arrive.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static QString Text(const ArchiveWindow &window, const char *label)
    {
        // Reads a label by its object name. A wrong name returns null and crashes, so names must
        // match the window's widgets.
        return window.findChild<QLabel *>(label)->text();
    }

    // Runs the command and waits until the work it started on its thread has been reported.
    template <typename Command> static void RunAndWait(ArchiveWindow &window, Command command)
    {
        // The spy is created before the command runs, so a workFinished emitted quickly is not
        // missed.
        QSignalSpy finished(&window, &ArchiveWindow::workFinished);
        (window.*command)();
        // Commands that end before starting any thread, for example after a cancelled folder
        // request, are not waited on.
        if (window.Working()) {
            // Waits up to 20 seconds for the thread's report to arrive.
            ASSERT_TRUE(finished.wait(20000));
        }
        EXPECT_FALSE(window.Working());
    }

    // Answers the next report with nothing and keeps its text.
    void KeepReport(QString &text)
    {
        // Queues an answer for the next dialog. It records the report's text and returns 1 as the
        // dialog's result.
        user.AnswerDialog([&text](QDialog &dialog) {
            auto *report = qobject_cast<ArchiveReportDialog *>(&dialog);
            // Any other dialog arriving here fails the test, and its object name is printed.
            EXPECT_NE(report, nullptr) << dialog.objectName().toStdString();
            if (report != nullptr)
                text = report->Text();
            return 1;
        });
    }

    std::string response;
    // The upper-case extension is kept, and the window title and verify report below show it.
    const std::string archive = dir / "data/list.POD";
    const std::string out = dir / "out";
};

TEST_F(ArchiveWindowTest, ShowsTheHeaderTheEntriesAndWhatIsShown)
{
    // The window shows the header fields that the fixture passed to CreateArchive.
    ArchiveWindow &window = OpenWindow(archive);
    EXPECT_EQ(window.windowTitle(), "list.POD - Morvane");
    EXPECT_EQ(Text(window, "valLayout"), "POD3");
    EXPECT_EQ(Text(window, "valDescription"), "Mon add-on");
    EXPECT_EQ(Text(window, "valVersion"), "3");
    EXPECT_EQ(Text(window, "valPriority"), "1200");
    // The author was written as Windows-1252 bytes, and the label shows it decoded.
    EXPECT_EQ(Text(window, "valAuthor"), "René");
    EXPECT_EQ(Text(window, "valCopyright"), "(c) 2026");
    EXPECT_EQ(Text(window, "valEntries"), "2 entries, 5,010 bytes");
    // The problems pane stays hidden for a sound archive.
    EXPECT_FALSE(window.findChild<QPlainTextEdit *>("edProblems")->isVisibleTo(&window));
    EXPECT_EQ(Text(window, "lblStatus"), "Shown: 2 entries, 5,010 bytes");

    QTreeView &view = window.View();
    // Row 0 is the folder "sub", as a later test asserts. Selecting it counts the one entry below
    // it, 10 bytes.
    view.selectionModel()->select(view.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(Text(window, "lblStatus"), "Shown: 2 entries, 5,010 bytes   Selected: 1 entry, 10 bytes");
    // Every control can be told apart by assistive technologies.
    for (QWidget *control : window.findChildren<QWidget *>()) {
        // Only visible line edits that can take focus, and that are not direct children of the
        // view, are required to have an accessible name.
        if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(&window)
            && control->parent() != &view && qobject_cast<QLineEdit *>(control) != nullptr) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }
    EXPECT_FALSE(view.accessibleName().isEmpty());
}

TEST_F(ArchiveWindowTest, TheFilterAndTheFlatViewTakeOneKeystrokeEach)
{
    ArchiveWindow &window = OpenWindow(archive);
    // Ctrl+F and Ctrl+L are shortcuts of the window, so it must be the active window.
    Activate(window);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    auto *filter = window.findChild<QLineEdit *>("edFilter");
    // "B.B" is matched as text regardless of letter case, so only sub\b.bin stays.
    QTest::keyClicks(filter, "B.B");
    // Return applies the filter text to the model.
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(window.Model().Filter(), "B.B");
    EXPECT_EQ(window.Model().Shown().count, 1u);
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(window.Model().Flat());
    // In flat mode the remaining row is named by its whole path.
    EXPECT_EQ(window.Model().index(0, 0).data().toString(), "sub\\b.bin");
}

TEST_F(ArchiveWindowTest, ExtractAllWritesEveryEntryAndSumsUp)
{
    ArchiveWindow &window = OpenWindow(archive);
    QString report;
    // The folder answer is queued before the command that asks for it.
    user.ChooseFolder(Q(out));
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);

    EXPECT_EQ(ReadFile(out + "/a.bin"), ReadFile(dir / "data/a.bin"));
    EXPECT_EQ(ReadFile(out + "/sub/b.bin"), ReadFile(dir / "data/sub/b.bin"));
    // The report begins with the number of files extracted, the folder shown, and how many files
    // were written or kept.
    EXPECT_TRUE(report.startsWith("2 of 2 files extracted to " + Shown(Q(out)) + ": 2 written, 0 kept"))
        << report.toStdString();
    // The next extraction starts from the folder chosen last.
    user.CancelFolder();
    window.ExtractAll();
    ASSERT_EQ(user.folderRequests.size(), 2u);
    // The start folder of the second request is the folder chosen for the first extraction.
    EXPECT_EQ(user.folderRequests[1].startFolder, Q(out));
}

TEST_F(ArchiveWindowTest, ASelectedFolderMeansEverythingBelowIt)
{
    ArchiveWindow &window = OpenWindow(archive);
    QTreeView &view = window.View();
    // Folders are listed first, so row 0 is the folder sub, ahead of a.bin.
    ASSERT_EQ(view.model()->index(0, 0).data().toString(), "sub");
    view.selectionModel()->select(view.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString report;
    user.ChooseFolder(Q(out));
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractSelected);

    // Only sub is created in the output folder, so a.bin, which was not selected, is not
    // extracted.
    EXPECT_EQ(test::NamesIn(PathOf(out)), (std::set<std::string> {"sub"}));
    EXPECT_EQ(ReadFile(out + "/sub/b.bin"), ReadFile(dir / "data/sub/b.bin"));
}

// One case for existing files: the answers given in order, which of the two old files end up
// replaced, and a text the report must contain.
struct ExistingCase
{
    const char *name;
    // One answer is queued for each question expected. AllAnswersUsed checks that exactly these
    // are asked.
    std::vector<int> answers;
    bool firstReplaced;
    bool secondReplaced;
    const char *summary;
};

class ExistingFiles : public ArchiveWindowTest, public testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExistingFiles, AreReplacedOrKeptAsAnswered)
{
    // Both output files exist before extraction, so each entry raises the existing-file question.
    std::filesystem::create_directories(PathOf(out + "/sub"));
    WriteFile(out + "/a.bin", "old a");
    WriteFile(out + "/sub/b.bin", "old b");
    ArchiveWindow &window = OpenWindow(archive);
    user.ChooseFolder(Q(out));
    // Each answer must come from an ExistingFileDialog; any other dialog fails the test.
    for (const int answer : GetParam().answers) {
        user.AnswerDialog([answer](QDialog &dialog) {
            EXPECT_NE(qobject_cast<ExistingFileDialog *>(&dialog), nullptr);
            return answer;
        });
    }
    QString report;
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);

    EXPECT_EQ(ReadFile(out + "/a.bin"), GetParam().firstReplaced ? ReadFile(dir / "data/a.bin") : "old a");
    EXPECT_EQ(ReadFile(out + "/sub/b.bin"),
              GetParam().secondReplaced ? ReadFile(dir / "data/sub/b.bin") : "old b");
    EXPECT_TRUE(report.contains(GetParam().summary)) << report.toStdString();
    // An answer left unused means fewer questions were asked than this case expects.
    EXPECT_TRUE(user.AllAnswersUsed());
    // Nothing but the two files: no temporary file is left behind.
    EXPECT_EQ(test::NamesIn(PathOf(out)), (std::set<std::string> {"a.bin", "sub"}));
    EXPECT_EQ(test::NamesIn(PathOf(out + "/sub")), (std::set<std::string> {"b.bin"}));
}

// OverwriteAll and SkipAll each take a single answer, because the second file is then decided
// without asking. Cancel at the first question leaves both old files and reports "Cancelled".
INSTANTIATE_TEST_SUITE_P(
    Answers, ExistingFiles,
    testing::Values(
        ExistingCase {"OverwriteEach",
                      {ExistingFileDialog::Overwrite, ExistingFileDialog::Overwrite},
                      true,
                      true,
                      "2 written, 0 kept"},
        ExistingCase {"SkipThenOverwrite",
                      {ExistingFileDialog::Skip, ExistingFileDialog::Overwrite},
                      false,
                      true,
                      "1 written, 1 kept"},
        ExistingCase {
            "OverwriteAllAsksOnce", {ExistingFileDialog::OverwriteAll}, true, true, "2 written, 0 kept"},
        ExistingCase {"SkipAllAsksOnce", {ExistingFileDialog::SkipAll}, false, false, "0 written, 2 kept"},
        ExistingCase {"CancelStops", {ExistingFileDialog::Cancel}, false, false, "Cancelled"}),
    [](const auto &info) { return std::string(info.param.name); });

// Cancel in the progress window (not Enter), pressed while the job waits for the question about
// the first file: the job stops before writing anything more, and what is left is whole.
TEST_F(ArchiveWindowTest, CancelInTheProgressWindowStopsTheExtractionLeavingOnlyWholeFiles)
{
    // Only a.bin exists beforehand, so the first entry is the only one that asks a question.
    std::filesystem::create_directories(PathOf(out));
    WriteFile(out + "/a.bin", "old a");
    ArchiveWindow &window = OpenWindow(archive);
    user.ChooseFolder(Q(out));
    // The progress window is reached from inside the answer, while the job is waiting for this
    // question.
    user.AnswerDialog([&window](QDialog &dialog) {
        EXPECT_NE(qobject_cast<ExistingFileDialog *>(&dialog), nullptr);
        auto *progress = window.findChild<QDialog *>("ArchiveProgressWindow");
        EXPECT_NE(progress, nullptr);
        if (progress != nullptr) {
            EXPECT_TRUE(progress->isVisible());
            auto *cancel = progress->findChild<QPushButton *>("btnCancel");
            // Enter, even on the focused button, is not Cancel.
            cancel->setFocus();
            // Return on the focused Cancel button must leave the job running, which the
            // still-enabled button shows.
            QTest::keyClick(cancel, Qt::Key_Return);
            EXPECT_TRUE(cancel->isEnabled()) << "Enter cancelled the extraction";
            // Only the mouse click on Cancel stops the job.
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        // The answer is Overwrite, yet after the click the job must not start the next file.
        return int(ExistingFileDialog::Overwrite);
    });
    QString report;
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);

    EXPECT_TRUE(report.contains("Cancelled")) << report.toStdString();
    EXPECT_TRUE(user.AllAnswersUsed());
    // The first file is either kept or replaced whole; the second was never started.
    const std::string first = ReadFile(out + "/a.bin");
    // Extraction replaces a file whole or not at all, so a.bin holds either the old text or the
    // full entry.
    EXPECT_TRUE(first == "old a" || first == ReadFile(dir / "data/a.bin"));
    // No sub folder was created, so the second entry never started.
    EXPECT_EQ(test::NamesIn(PathOf(out)), (std::set<std::string> {"a.bin"}));
}

TEST_F(ArchiveWindowTest, RefusedNamesAreListedWithTheirReasons)
{
    const std::string crafted = dir / "crafted.pod";
    // The first name climbs out of the chosen folder with "..", and the second is ordinary.
    WriteFile(crafted, test::CraftArchive({{"..\\evil.txt", "x"}, {"good.txt", "y"}}));
    ArchiveWindow &window = OpenWindow(crafted);
    QString report;
    // Extracting into out/inner means "..\evil.txt" would land in out if it were followed.
    user.ChooseFolder(Q(out + "/inner"));
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);

    // The refused name is counted apart from the written and kept ones and is listed in the
    // report.
    EXPECT_TRUE(report.contains("1 written, 0 kept, 1 refused")) << report.toStdString();
    EXPECT_TRUE(report.contains("..\\evil.txt")) << report.toStdString();
    EXPECT_FALSE(std::filesystem::exists(PathOf(out + "/evil.txt")));
    EXPECT_EQ(ReadFile(out + "/inner/good.txt"), "y");
}

TEST_F(ArchiveWindowTest, ADamagedArchiveOpensWithItsProblemsAndNothingIsExtracted)
{
    std::string bytes = ReadFile(archive);
    // The same offset and value used by the model test put the directory out of reach.
    test::PutLE32(bytes, 264, 0x7FFFFFF0); // the directory past the end
    const std::string damaged = dir / "damaged.pod";
    WriteFile(damaged, bytes);
    ArchiveWindow &window = OpenWindow(damaged);
    auto *problems = window.findChild<QPlainTextEdit *>("edProblems");
    EXPECT_TRUE(problems->isVisibleTo(&window));
    // The problems text opens with the damage section.
    EXPECT_TRUE(problems->toPlainText().startsWith("Damage")) << problems->toPlainText().toStdString();
    EXPECT_EQ(window.Model().rowCount(), 0);

    QString report;
    KeepReport(report);
    // No folder is asked for and no thread starts, so the command is called directly.
    window.ExtractAll();
    EXPECT_TRUE(report.contains("is damaged; nothing is extracted")) << report.toStdString();
    EXPECT_TRUE(user.folderRequests.empty());
}

// An archive of another layout with damage lists both, and the differences do not call it sound.
TEST_F(ArchiveWindowTest, DamageAndDifferencesAreShownApart)
{
    // A single-entry POD2 archive, which is a layout other than POD3, so it brings differences as
    // well as damage.
    std::string bytes = test::MakeArchive(ArchiveLayout::POD2, {{"a.txt", "abc"}});
    bytes[4] ^= 1; // the header's checksum
    const std::string path = dir / "pod2.pod";
    WriteFile(path, bytes);
    ArchiveWindow &window = OpenWindow(path);
    const QString text = window.findChild<QPlainTextEdit *>("edProblems")->toPlainText();
    // Damage must come first in the pane, followed by the differences; the positions of these
    // headings are compared.
    const qsizetype damage = text.indexOf("Damage (nothing is extracted from this archive):\n");
    const qsizetype differences = text.indexOf("Differences from Morvane's own layout (not damage):\n");
    EXPECT_EQ(damage, 0) << text.toStdString();
    EXPECT_GT(differences, damage) << text.toStdString();
    // The header checksum message must sit between the two headings, that is, inside the damage
    // section.
    EXPECT_TRUE(text.indexOf("checksum of the header") > damage
                && text.indexOf("checksum of the header") < differences)
        << text.toStdString();
    EXPECT_TRUE(text.indexOf("POD2 archive") > differences) << text.toStdString();
    // The damaged header checksum does not stop the entry from being listed.
    EXPECT_EQ(window.Model().rowCount(), 1);
}

TEST_F(ArchiveWindowTest, DataThatDoesNotMatchItsChecksumStopsTheExtractionBeforeAnythingIsWritten)
{
    ArchiveWindow &window = OpenWindow(ForeignWithADamagedEntry());
    QString report;
    user.ChooseFolder(Q(out));
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);

    // The report says "was" here. The checksum check runs while extracting, and no file is written
    // before it fails.
    EXPECT_TRUE(report.contains("is damaged; nothing was extracted")) << report.toStdString();
    // The output folder may have been created, but only if it is left empty.
    EXPECT_FALSE(std::filesystem::exists(PathOf(out)) && !test::NamesIn(PathOf(out)).empty());
}

TEST(ArchiveReport, EnterClosesItAndCopyTakesTheWholeText)
{
    // The dialog takes a parent, a title, a summary and details; Copy joins the summary and the
    // details with one newline.
    ArchiveReportDialog report(nullptr, "Verify", "a.pod: 1 problem found", "a.pod: entry 1 (x) is damaged");
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    QTest::mouseClick(report.findChild<QPushButton *>("btnCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a.pod: 1 problem found\na.pod: entry 1 (x) is damaged");
    // Copying leaves the dialog open.
    EXPECT_TRUE(report.isVisible());
    // Return goes to whatever has focus after the click, or to the dialog itself if nothing has
    // focus.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &report,
                    Qt::Key_Return);
    EXPECT_FALSE(report.isVisible());
    EXPECT_EQ(report.result(), QDialog::Accepted);
}

TEST_F(ArchiveWindowTest, VerifyReportsASoundArchive)
{
    ArchiveWindow &window = OpenWindow(archive);
    QString report;
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::Verify);
    // The whole report for a sound archive is one line: the file name, OK, and the number of
    // entries.
    EXPECT_EQ(report, "list.POD: OK: 2 entries");
}

TEST_F(ArchiveWindowTest, VerifyReportsDamageAndDifferencesApartAndMarksTheEntry)
{
    ArchiveWindow &window = OpenWindow(ForeignWithADamagedEntry());
    QString report;
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::Verify);

    // The report splits its findings under these two headings, damage first.
    const qsizetype damage = report.indexOf("Damage:\n");
    const qsizetype differences = report.indexOf("Differences (not damage):\n");
    ASSERT_GE(damage, 0) << report.toStdString();
    ASSERT_GT(differences, damage) << report.toStdString();
    // Only the text between the two headings is searched, so the checksum finding must be listed
    // as damage.
    EXPECT_TRUE(report.mid(damage, differences - damage).contains("checksum")) << report.toStdString();
    // In flat mode with no sort, row n is entry n, so row 1 is the entry whose data was changed.
    window.Model().SetFlat(true);
    EXPECT_EQ(window.Model().index(1, ArchiveEntryModel::ChecksumColumn).data().toString(), "DOES NOT MATCH");
    EXPECT_EQ(window.Model().index(0, ArchiveEntryModel::ChecksumColumn).data().toString(), "matches");
}

TEST_F(ArchiveWindowTest, PropertiesEditsAPod3HeaderInPlaceAndTheWindowFollows)
{
    ArchiveWindow &window = OpenWindow(archive);
    const std::string before = ReadFile(archive);
    std::map<QString, QString> shown;
    // The answer records the fields' starting texts and changes only the description before
    // pressing OK.
    user.AnswerDialog([&shown](QDialog &dialog) {
        shown = test::LineEditTexts(dialog);
        dialog.findChild<QLineEdit *>("edDescription")->setText("Nouvelle");
        return Tform_Dialog::kModalOk;
    });
    Activate(window);
    // Alt+Return opens Properties, which is why the window is activated first.
    QTest::keyClick(&window, Qt::Key_Return, Qt::AltModifier);

    EXPECT_EQ(user.dialogsShown, std::vector<QString> {"form_Dialog"});
    EXPECT_EQ(shown.at("edDescription"), "Mon add-on");
    EXPECT_EQ(shown.at("edPriorite"), "1200");
    EXPECT_EQ(ReadArchiveHeader(archive).description, "Nouvelle");
    // The file is edited in place: every byte from offset 288 on stays as it was.
    EXPECT_EQ(ReadFile(archive).substr(288), before.substr(288));
    // The window reads the header again, so the label follows the edit.
    EXPECT_EQ(Text(window, "valDescription"), "Nouvelle");

    // A number that does not convert leaves the file as it was, with the header edit's message.
    const std::string edited = ReadFile(archive);
    // The version field is given text that is not a number. The edit must fail with its own
    // message and leave the file as it was.
    user.CloseDialog(Tform_Dialog::kModalOk, {{"edVersion", "abc"}});
    QTest::keyClick(&window, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.contains("'abc' is not a valid integer value"));
    // The file still has the header from the first edit.
    EXPECT_EQ(ReadFile(archive), edited);
}

// Other layouts are shown, not edited: whatever the dialog answers, the file stays as it was.
TEST_F(ArchiveWindowTest, PropertiesOfAnotherLayoutAreShownReadOnly)
{
    test::MakerOptions options;
    options.description = "Pack";
    const std::string path = dir / "five.pod";
    // POD5 is a layout the window shows but does not write back.
    WriteFile(path, test::MakeArchive(ArchiveLayout::POD5, {{"a.txt", "abc"}}, options));
    const std::string before = ReadFile(path);
    ArchiveWindow &window = OpenWindow(path);
    std::map<QString, QString> shown;
    QString title;
    bool readOnly = false;
    user.AnswerDialog([&](QDialog &dialog) {
        shown = test::LineEditTexts(dialog);
        title = dialog.windowTitle();
        readOnly = dialog.findChild<QLineEdit *>("edDescription")->isReadOnly();
        // The text is changed and OK is returned, to show that the dialog's answer has no effect
        // on the file.
        dialog.findChild<QLineEdit *>("edDescription")->setText("Changed");
        return Tform_Dialog::kModalOk;
    });
    window.Properties();

    // The read-only state shows in the title as well as on the fields.
    EXPECT_EQ(title, "five.pod (read-only)");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(shown.at("edDescription"), "Pack");
    EXPECT_EQ(shown.at("edAuthor"), "Tester");
    EXPECT_EQ(shown.at("edPriorite"), "1000");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Text(window, "valDescription"), "Pack");
    // The edit is dropped without a message.
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(ArchiveWindowTest, ExtractingAndBuildingTheSavedListGivesBackTheSameArchive)
{
    ArchiveWindow &window = OpenWindow(archive);
    QString report;
    user.ChooseFolder(Q(out));
    KeepReport(report);
    RunAndWait(window, &ArchiveWindow::ExtractAll);
    // The file answer is queued for the save dialog that SaveResponseList opens.
    user.ChooseFiles({Q(out + "/list.txt")});
    window.SaveResponseList();
    ASSERT_EQ(user.fileRequests.size(), 1u);
    EXPECT_TRUE(user.fileRequests[0].save);
    // The list holds the entries' whole names in directory order, each ended by CRLF.
    EXPECT_EQ(ReadFile(out + "/list.txt"), "a.bin\r\nsub\\b.bin\r\n");

    // Building from the saved list with the fixture's header fields must give back a byte-for-byte
    // identical archive.
    morvane::CreateArchive(out + "/list.txt", out + "/list.POD",
                           {"Mon add-on", "3", "1200", "Ren\xE9", "(c) 2026"});
    EXPECT_EQ(ReadFile(out + "/list.POD"), ReadFile(archive));
}

TEST_F(ArchiveWindowTest, DraggedEntriesAreFilesOfAPrivateFolderRemovedWithTheWindow)
{
    ArchiveWindow *window = &OpenWindow(archive);
    // The arguments are entry indices and outer names in the same form that mimeData's callback
    // receives. Each outer name becomes one URL, in the order given.
    const QList<QUrl> urls = window->DragFiles({0, 1}, {"sub", "a.bin"});
    ASSERT_EQ(urls.size(), 2);
    const std::string folder = urls[0].toLocalFile().toStdString();
    EXPECT_TRUE(folder.ends_with("/sub"));
    EXPECT_EQ(ReadFile(folder + "/b.bin"), ReadFile(dir / "data/sub/b.bin"));
    EXPECT_EQ(ReadFile(urls[1].toLocalFile().toStdString()), ReadFile(dir / "data/a.bin"));
    // Both dragged items sit two levels below the drag root, the private folder checked next.
    const std::filesystem::path dragRoot = PathOf(folder).parent_path().parent_path();
#ifndef _WIN32
    // Windows keeps a user's temporary folder to that user by its own access rights.
    EXPECT_EQ(std::filesystem::status(dragRoot).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
#endif
    // Deleting the window must remove the whole drag root.
    delete window;
    EXPECT_FALSE(std::filesystem::exists(dragRoot));
}

TEST_F(ArchiveWindowTest, ControlOAndADropOnTheMainWindowOpenArchiveWindows)
{
    // The Ctrl+O shortcut below opens whichever file this answer names.
    user.ChooseFiles({Q(archive)});
    Activate(windows.Form_main);
    QTest::keyClick(&windows.Form_main, Qt::Key_O, Qt::ControlModifier);
    // ArchiveWindows() lists the open archive windows.
    ASSERT_EQ(ArchiveWindows().size(), 1u);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(archive))});
    // The drop carries the same archive, which opens a second window and does not reuse the first.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As the window system hands a drop to the window, past the drag manager.
    static_cast<QObject &>(windows.Form_main).event(&drop);
    QCoreApplication::processEvents();
    // Each archive window is a window of its own, beside the other.
    EXPECT_EQ(ArchiveWindows().size(), 2u);
    // Neither opening shows a message to the user.
    EXPECT_TRUE(user.messages.empty());
}

} // namespace
} // namespace morvane
