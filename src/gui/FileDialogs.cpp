/*
 * Turns a dialog object's settings into a FileDialogRequest, each subclass adding its own fields
 * to the base's. It then has the modal interaction ask the user and keeps the answer in fileName
 * and files.
 */
#include "gui/FileDialogs.h"

#include <QFileInfo>

namespace morvane {

bool FileDialogBase::Execute(QWidget *parent)
{
    const QStringList chosen = Interaction().ChooseFiles(parent, Request());
    // An empty list is taken as a cancel, so the previous answer stays.
    if (chosen.isEmpty())
        return false;
    files = chosen;
    fileName = chosen.first();
    return true;
}

FileDialogRequest FileDialogBase::Request() const
{
    FileDialogRequest request;
    request.title = title;
    request.directory = initialDir;
    // The last answer is offered as the preselected file the next time the dialog is shown.
    request.selectedFile = fileName;
    request.filter = QtFilter(filter);
    request.defaultSuffix = DefaultSuffix(defaultExt);
    return request;
}

FileDialogRequest OpenFileDialog::Request() const
{
    FileDialogRequest request = FileDialogBase::Request();
    request.multiSelect = allowMultiSelect;
    request.fileMustExist = fileMustExist;
    return request;
}

FileDialogRequest SaveFileDialog::Request() const
{
    FileDialogRequest request = FileDialogBase::Request();
    request.save = true;
    request.overwritePrompt = overwritePrompt;
    return request;
}

} // namespace morvane
