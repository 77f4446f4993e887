/*
 * Shows a job's progress in a window-modal dialog, polling the job every kRefreshEveryMs
 * milliseconds rather than taking signals from its thread. Cancelling goes through reject, which
 * only asks the job to stop and leaves the dialog open.
 */
#include "archivewindow/ArchiveProgressWindow.h"

#include "archivewindow/ArchiveJob.h"
#include "ui_ArchiveProgressWindow.h"

#include <QLocale>

namespace morvane {

ArchiveProgressWindow::ArchiveProgressWindow(QWidget *parent, ArchiveJob &job, const QString &title)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ArchiveProgressWindow>())
    , job_(job)
{
    ui->setupUi(this);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    connect(ui->btnCancel, &QPushButton::clicked, this, &ArchiveProgressWindow::reject);
    connect(&timer_, &QTimer::timeout, this, &ArchiveProgressWindow::Refresh);
    timer_.start(kRefreshEveryMs);
    // Fills the labels at once instead of leaving them empty until the first timer tick.
    Refresh();
}

ArchiveProgressWindow::~ArchiveProgressWindow() = default;

void ArchiveProgressWindow::reject()
{
    // Escape and closing the dialog also arrive here; the dialog is not closed here, only the job
    // is asked to stop.
    job_.Cancel();
    ui->btnCancel->setEnabled(false);
    ui->lblPhase->setText(QStringLiteral("Cancelling..."));
}

void ArchiveProgressWindow::Refresh()
{
    const ArchiveJob::Progress now = job_.Now();
    const QLocale locale;
    // A disabled button means a cancel was asked for, so the phase label keeps its Cancelling
    // text.
    if (ui->btnCancel->isEnabled()) {
        switch (now.phase) {
        case ArchiveJob::Phase::Opening:
            ui->lblPhase->setText(QStringLiteral("Reading the archive..."));
            break;
        case ArchiveJob::Phase::Checking:
            ui->lblPhase->setText(QStringLiteral("Checking the stored data..."));
            break;
        case ArchiveJob::Phase::Extracting:
            ui->lblPhase->setText(QStringLiteral("Extracting..."));
            break;
        }
    }
    ui->lblFiles->setText(now.phase == ArchiveJob::Phase::Extracting
                              ? QStringLiteral("%1 of %2 files")
                                    .arg(locale.toString(qulonglong(now.filesDone)),
                                         locale.toString(qulonglong(now.filesTotal)))
                              : QString());
    ui->lblBytes->setText(QStringLiteral("%1 of %2 bytes")
                              .arg(locale.toString(qulonglong(now.bytesDone)),
                                   locale.toString(qulonglong(now.bytesTotal))));
    // Tenths of a percent of the bytes, e.g. 300 of 1200 bytes gives 250; a zero total gives 0
    // rather than dividing by zero.
    const int permille = now.bytesTotal == 0 ? 0 : int(now.bytesDone * 1000 / now.bytesTotal);
    ui->progressBar->setValue(permille);
}

} // namespace morvane
