#pragma once

#include "archive/ArchiveCommands.h"

#include <QString>

class QWidget;

namespace morvane {

// Where an archive window shows an archive's header values: the program hands it the properties
// dialog the main window shares, so that an edit made here is what the next build starts from.
class HeaderForm
{
public:
    virtual ~HeaderForm() = default;
    // Shows texts for editing; true, with the edited texts, once the user confirms.
    virtual bool EditTexts(HeaderTexts &texts) = 0;
    // Shows texts without letting them be edited, under title, over parent.
    virtual void ShowTexts(QWidget *parent, const HeaderTexts &texts, const QString &title) = 0;
};

} // namespace morvane
