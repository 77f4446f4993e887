// Opens a million-entry archive in the archive window offscreen and reports how long the window
// takes to be usable once the reader has read the archive, what the window adds to the reader's
// memory per entry, and how long the filter takes to answer; then extracts a 20,000-file archive
// through the window's extraction task (on its own thread, as the window runs it) and through
// morvane-cli, and reports both times and their ratio. Prints a Markdown table.
//
//   archive-window-bench MORVANE_CLI [ENTRIES]

#include "archive/ArchiveJobs.h"
#include "archivewindow/ArchiveEntryModel.h"
#include "archivewindow/ArchiveJob.h"
#include "archivewindow/ArchiveWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes value as four bytes, least significant first, over the string's existing bytes:
// 0x01020304 becomes 04 03 02 01. The string must already hold offset + 4 bytes.
void putLE32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = char(value >> (8 * i));
}

// A POD3 archive of count entries in folders of perFolder, each of the given data size pattern.
void writeArchive(const std::string &path, std::uint32_t count, std::uint32_t perFolder,
                  std::uint32_t (*sizeOf)(std::uint32_t))
{
    // The header is 288 bytes with "POD3" at the start and zeros elsewhere; the entry count and
    // the trailing fields are patched in at the end, once the directory's place is known.
    std::string header(288, '\0');
    header.replace(0, 4, "POD3");
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    std::uint64_t offset = 288;
    std::vector<std::uint32_t> sizes(count);
    std::string chunk;
    for (std::uint32_t i = 0; i < count; ++i) {
        sizes[i] = sizeOf(i);
        // Each entry's data is one letter repeated, cycling through the alphabet by index: entry
        // 27 is all 'b'.
        chunk.assign(sizes[i], char('a' + i % 26));
        out.write(chunk.data(), std::streamsize(chunk.size()));
    }
    // The directory starts right after the data; for a million 1-byte entries that is byte
    // 1,000,288.
    const std::uint64_t directory = 288 + [&] {
        std::uint64_t total = 0;
        for (const std::uint32_t size : sizes)
            total += size;
        return total;
    }();
    std::string names;
    // Each 20-byte record holds the name's offset in the names block, the data size and the data
    // offset, and at byte 12 the same value for every entry; bytes 16 to 19 stay zero.
    std::string record(20, '\0');
    char name[64];
    std::uint32_t nameOffset = 0;
    std::string records;
    records.reserve(std::size_t(count) * 20);
    for (std::uint32_t i = 0; i < count; ++i) {
        // For entry 1234 with 1000 per folder this gives DATA\F00001\FILE0001234.BIN.
        const int length = std::snprintf(name, sizeof name, "DATA\\F%05u\\FILE%07u.BIN", i / perFolder, i);
        putLE32(record, 0, nameOffset);
        putLE32(record, 4, sizes[i]);
        putLE32(record, 8, std::uint32_t(offset));
        putLE32(record, 12, 0x102A5543u + ((46u << 25) | (1u << 21) | (1u << 16)));
        records += record;
        names.append(name, std::size_t(length));
        names += '\0';
        // Advances past the name and its terminating zero, so after the loop nameOffset is the
        // size of the whole names block.
        nameOffset += std::uint32_t(length) + 1;
        offset += sizes[i];
    }
    out.write(records.data(), std::streamsize(records.size()));
    out.write(names.data(), std::streamsize(names.size()));
    // Goes back into the header to write the count at byte 88 and, at byte 264, the directory
    // offset, the names block size at 272 and all ones at 280.
    out.seekp(88);
    std::string count4(4, '\0');
    putLE32(count4, 0, count);
    out.write(count4.data(), 4);
    out.seekp(264);
    std::string tail(20, '\0');
    putLE32(tail, 0, std::uint32_t(directory));
    putLE32(tail, 8, nameOffset);
    putLE32(tail, 16, 0xFFFFFFFFu);
    out.write(tail.data(), 20);
}

// Reads the process's resident memory in KiB from the VmRSS line of /proc/self/status; stol skips
// the spaces and stops at " kB". Gives -1 when no such line can be read.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Sorts a copy and takes the element at size / 2: the middle of five timings is index 2, and of
// three, index 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::cerr << "usage: archive-window-bench MORVANE_CLI [ENTRIES]\n";
        return 2;
    }
    // Set before QApplication is constructed, since the platform plugin is chosen then; the window
    // never reaches a real screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString cli = QString::fromLocal8Bit(argv[1]);
    const std::uint32_t entries = argc > 2 ? std::uint32_t(std::stoul(argv[2])) : 1000000u;
    QTemporaryDir work;
    const std::string big = work.path().toStdString() + "/million.POD";
    // One-byte entries, a thousand per folder, so a million entries make a thousand folders.
    writeArchive(big, entries, 1000, [](std::uint32_t) { return std::uint32_t(1); });

    QElapsedTimer timer;
    timer.start();
    // Resident memory is sampled before the reader, after it and after the window, so each
    // difference is charged to one of them.
    const long beforeReader = residentKiB();
    auto reader = std::make_unique<morvane::ArchiveReader>(big);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const long afterReader = residentKiB();

    timer.restart();
    auto *window = new morvane::ArchiveWindow(std::move(reader), nullptr);
    window->show();
    // Usable: shown, exposed and its first rows laid out and painted.
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // repaint paints at once rather than waiting for a paint event, so the time includes the first
    // rows drawn.
    window->repaint();
    QCoreApplication::processEvents();
    const double usableMs = double(timer.nsecsElapsed()) / 1e6;
    const long afterWindow = residentKiB();

    // Each filter as typed: the window waits for the typing to pause, then filters.
    struct FilterRun
    {
        const char *text;
        double ms;
    };
    // One exact name, a wildcard on the extension, a folder with a wildcard, and an empty text
    // that clears the filter.
    std::vector<FilterRun> filters = {{"file0999999", 0}, {"*.bin", 0}, {"f00017\\*", 0}, {"", 0}};
    auto *edit = window->findChild<QLineEdit *>("edFilter");
    for (FilterRun &run : filters) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            // The box and the model are both put on "x" first, so each timed call changes the
            // filter from the same other filter rather than from the previous run's.
            edit->setText(QStringLiteral("x"));
            window->Model().SetFilter(QStringLiteral("x"));
            timer.restart();
            window->Model().SetFilter(QString::fromLatin1(run.text));
            QCoreApplication::processEvents();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // The median of five runs, so that one slow run does not set the figure.
        run.ms = median(times);
    }
    // The filter is cleared so that the sort covers every entry.
    window->Model().SetFilter({});
    timer.restart();
    window->Model().sort(morvane::ArchiveEntryModel::NameColumn, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    const double sortMs = double(timer.nsecsElapsed()) / 1e6;
    // The window, which was handed the reader, is deleted before the extraction archive is made.
    delete window;

    // Extraction: the window's task on its job thread against morvane-cli, taking turns.
    const std::string tree = work.path().toStdString() + "/tree.POD";
    // Sizes run from 1024 to 4095 bytes: entry 0 gets 1024, entry 1 gets 1024 + 2654435761 mod
    // 3072 = 1457.
    writeArchive(tree, 20000, 200, [](std::uint32_t i) { return 1024u + (i * 2654435761u) % 3072u; });
    const morvane::ArchiveReader treeReader(tree);
    // The archive to open is named together with EntriesFingerprint of its entries as read by
    // treeReader.
    const morvane::ArchiveToOpen opened {tree, morvane::EntriesFingerprint(treeReader)};
    // Every index from 0 to 19,999, so the selection is the whole archive.
    std::vector<std::uint32_t> all(20000);
    for (std::uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    std::vector<double> windowTimes;
    std::vector<double> cliTimes;
    // Even runs use the window's task and odd runs the command line, three each, taking turns so
    // that neither method always runs on a warmer disk cache.
    for (int run = 0; run < 6; ++run) {
        const QString target = work.path() + QStringLiteral("/x%1").arg(run);
        timer.restart();
        if (run % 2 == 0) {
            morvane::ArchiveJob job;
            QEventLoop loop;
            // Connected before Start, so a job that finishes at once still ends the loop.
            QObject::connect(&job, &morvane::ArchiveJob::finished, &loop, &QEventLoop::quit);
            morvane::ExtractionResult result;
            job.Start([&](morvane::ArchiveJob &self) {
                result = morvane::RunExtraction(opened, morvane::EntrySelection::Indexes(all),
                                                target.toStdString(), {}, self);
            });
            loop.exec();
            // The result is read only after both the finished signal and Wait have returned.
            job.Wait();
            // An extraction that wrote fewer files than selected ends the bench with status 1 and
            // no table.
            if (result.summary.written != all.size()) {
                std::cerr << "window extraction wrote " << result.summary.written << " files\n";
                return 1;
            }
            windowTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        } else {
            QProcess process;
            // The tool's own output is discarded so that it does not mix with the table on
            // standard output.
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(cli, {QStringLiteral("extract"), QString::fromStdString(tree), target});
            if (!process.waitForFinished(-1) || process.exitCode() != 0) {
                std::cerr << "morvane-cli extract failed\n";
                return 1;
            }
            cliTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Each run extracts into its own folder, removed afterwards so that the disk does not fill
        // up over the runs.
        QDir(target).removeRecursively();
    }

    // KiB difference times 1024 over the entries: 50,000 KiB for a million entries is 51.2 bytes
    // per entry.
    const double extraPerEntry = double(afterWindow - afterReader) * 1024.0 / entries;
    std::printf("| archive window, %u entries | figure |\n|---|---|\n", entries);
    std::printf("| reader opens the archive | %.0f ms (%.0f MiB resident) |\n", readMs,
                double(afterReader - beforeReader) / 1024.0);
    std::printf("| window usable after the reader | %.0f ms (goal 1,500) |\n", usableMs);
    std::printf("| window's memory beyond the reader | %.0f bytes per entry (goal 100) |\n", extraPerEntry);
    for (const FilterRun &run : filters)
        std::printf("| filter `%s` answers | %.0f ms after the pause of %d ms (goal: both within 200) |\n",
                    run.text[0] ? run.text : "(cleared)", run.ms, morvane::ArchiveWindow::kFilterDelayMs);
    std::printf("| sort by name | %.0f ms |\n", sortMs);
    // A ratio above 1 means the window's task was slower than the command line.
    std::printf("| extract 20,000 files: window %.0f ms, morvane-cli %.0f ms | ratio %.2f (goal 1.10) |\n",
                median(windowTimes), median(cliTimes), median(windowTimes) / median(cliTimes));
    return 0;
}
