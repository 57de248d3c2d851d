#pragma once
// TfrmProperties: the modal "Properties" dialog of the active pane's first selected row. It shows
// what FileProperties gives; for a remote row the nine permission boxes and the number panel,
// recomputed on every click; OK gives the command to send (PropertiesCommand).
#include "client/dialogs/FileProperties.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;

class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    TfrmProperties(const TPropertiesSubject& subject, QWidget* parent = nullptr);

    const TFilePropertiesView& View() const { return view_; }
    // Empty name label: the opener reports the item as not available.
    bool Available() const { return !view_.Name.isEmpty(); }
    TPermissionBoxes Boxes() const;
    // The command OK asks for (after accept), empty for none.
    QString Command() const { return command_; }

    QCheckBox* PermissionBox(int index) const { return boxes_[index]; }
    QLabel* NumberPanel() const { return pnlPriv_; }

public slots:
    // OK: the command is taken, then the dialog closes.
    void accept() override;

private:
    void UpdateNumber();

    TFilePropertiesView view_;
    QCheckBox* boxes_[9] = {};
    QLabel* pnlPriv_ = nullptr;
    QString command_;
};
