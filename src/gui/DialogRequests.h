#pragma once

#include <QString>

namespace morvane {

// What a file dialog is asked for. Filter is already in Qt's "Description (*.ext);;..." form.
struct FileDialogRequest
{
    bool save = false;
    QString title;
    QString directory;
    QString selectedFile;
    QString filter;
    // Added to a typed name without a dot that names no existing file.
    QString defaultSuffix;
    bool multiSelect = false;
    bool overwritePrompt = false;
    bool fileMustExist = false;
};

// What the folder chooser is asked for. An empty root means the whole file system.
struct FolderDialogRequest
{
    QString caption;
    QString root;
    QString startFolder;
};

} // namespace morvane
