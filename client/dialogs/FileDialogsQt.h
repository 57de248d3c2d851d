#pragma once
// The file operations' windows as Qt dialogs: TfrmProperties and TfrmEditor, shown modally.
#include "client/common/FileDialogs.h"

class QWidget;
class TPrompts;

class TQtFileDialogs : public TFileDialogs {
public:
    TQtFileDialogs(QWidget* parent, TPrompts& prompts) : parent_(parent), prompts_(prompts) {}
    TPropertiesOutcome ShowProperties(const TPropertiesSubject& subject) override;
    bool EditFile(const QString& path) override;

private:
    QWidget* parent_;
    TPrompts& prompts_;
};
