#pragma once
// TfrmResume, "File Exists": asked when the target of a transfer is already there. Three lines
// describe both files; the buttons choose overwrite, resume, rename, skip or cancel, and some set
// the answer for the rest of the batch.
#include "platform/Prompts.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// The buttons, in the order they are shown.
enum TResumeButton : std::uint8_t {
    rbOverwrite, rbResume, rbRename, rbSkip, rbSkipAll, rbOverwriteAll, rbCancel
};
inline constexpr int ResumeButtonCount = 7;

// What a button answers. Rename answers overwrite once the new name is taken.
TFileExistsAnswer FileExistsOutcome(TResumeButton button);

class TfrmResume : public QDialog {
    Q_OBJECT
public:
    // `question` is edited in place by Rename; `prompts` asks for the new name.
    TfrmResume(TFileExistsQuestion& question, TPrompts& prompts, QWidget* parent = nullptr);

    QLabel* lblDuplicate() const { return lblDuplicate_; }
    QLabel* lblTop() const { return lblTop_; }
    QLabel* lblBottom() const { return lblBottom_; }
    QPushButton* Button(TResumeButton button) const { return buttons_[button]; }

    // The answer once the dialog has closed (Cancel when closed by the window's own close box).
    TFileExistsAnswer Answer() const { return answer_; }

    // The button's action: closes with its answer; Rename first asks for the new name and stays
    // open when that is cancelled.
    void Choose(TResumeButton button);

private:
    bool AskNewName();

    TFileExistsQuestion& question_;
    TPrompts& prompts_;
    QLabel* lblDuplicate_;
    QLabel* lblTop_;
    QLabel* lblBottom_;
    std::array<QPushButton*, ResumeButtonCount> buttons_{};
    TFileExistsAnswer answer_{ferCancel, baSkipAll};
};

// Shows "File Exists" modally and returns its answer.
TFileExistsAnswer ShowFileExistsDialog(QWidget* owner, TFileExistsQuestion& question, TPrompts& prompts);
