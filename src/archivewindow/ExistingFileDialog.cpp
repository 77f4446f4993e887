/*
 * Builds the window-modal question asked when an extracted entry's name is already taken, and
 * wires each of its five buttons to close the dialog with its own Result, so exec() returns the
 * chosen answer.
 */
#include "archivewindow/ExistingFileDialog.h"

#include "ui_ExistingFileDialog.h"

namespace morvane {

ExistingFileDialog::ExistingFileDialog(QWidget *parent, const QString &shownPath)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ExistingFileDialog>())
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    ui->lblQuestion->setText(QStringLiteral("%1 already exists.\nReplace it with the file from the archive?")
                                 .arg(shownPath));
    // Each button ends the dialog through done(), so the caller receives its Result rather than
    // QDialog's Accepted.
    const auto closeWith = [this](QPushButton *button, int result) {
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    };
    closeWith(ui->btnOverwrite, Overwrite);
    closeWith(ui->btnSkip, Skip);
    closeWith(ui->btnOverwriteAll, OverwriteAll);
    closeWith(ui->btnSkipAll, SkipAll);
    closeWith(ui->btnCancel, Cancel);
}

ExistingFileDialog::~ExistingFileDialog() = default;

} // namespace morvane
