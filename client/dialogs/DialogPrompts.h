#pragma once
// The prompts the user answers through this folder's dialogs: "File Exists", "Enter Password" and
// the folder browser. Message and input boxes go to the prompts it wraps (the window's own), except
// the Retry/Cancel box, which it shows itself.
#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class TDialogPrompts : public TPrompts {
public:
    TDialogPrompts(std::unique_ptr<TPrompts> boxes, QWidget* owner = nullptr);
    void SetOwner(QWidget* owner) { owner_ = owner; }

    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    TFileExistsAnswer FileExists(TFileExistsQuestion& question) override;
    bool EnterPassword(QString& user, QString& password) override;
    bool BrowseDirectory(const QString& caption, const QString& initialDir, bool readOnly, QString& directory) override;

private:
    std::unique_ptr<TPrompts> boxes_;
    QPointer<QWidget> owner_;
};
