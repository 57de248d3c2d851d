#pragma once
// The panes' own dialogs on this platform: the find dialog, the save dialog, the print dialog
// (which can also print to a PDF file) and the raw directory window.
#include "client/panes/PaneHost.h"

#include <QPointer>

class QPrinter;
class QWidget;

class TQtPaneDialogs : public TPaneDialogs {
public:
    explicit TQtPaneDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    bool FindText(QString& text) override;
    QString SaveFileName(const QString& title, const QString& filter) override;
    bool PrintLines(const QStringList& lines, const QFont& font) override;
    void ShowMessageWindow(const QString& caption, const QStringList& lines) override;

private:
    QPointer<QWidget> parent_;
};

// Prints text lines on a printer that is already set up, in `font`, one line per line, a new
// page when a page is full. Tabs are expanded to eight columns. False when painting could not
// start (for example a PDF file that cannot be written).
bool PrintTextLines(QPrinter& printer, const QStringList& lines, const QFont& font);
