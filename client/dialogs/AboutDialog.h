#pragma once
// TfrmAbout: the program's icon, name and version, what it is, and the maker's web and support
// addresses as hyperlink labels.
#include <QDialog>

class QLabel;
class TUrlLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* imgIcon() const { return imgIcon_; }
    TUrlLabel* lblWeb() const { return lblWeb_; }
    TUrlLabel* lblEmail() const { return lblEmail_; }

private:
    QLabel* imgIcon_;
    TUrlLabel* lblWeb_;
    TUrlLabel* lblEmail_;
};

// Shows the About box modally over `owner`.
void ShowAboutBox(QWidget* owner);
