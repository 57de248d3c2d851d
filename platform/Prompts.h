#pragma once
// Every modal question goes through this interface: the main window answers with dialogs, tests
// and batch runs answer from a script.
#include <QString>

#include <cstdint>

enum class TMessageKind : std::uint8_t { Error, Warning, Information, Confirmation };

// The fixed button sets of message boxes.
enum class TMessageButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancel };

// The button that closed a box.
enum TPromptResult : int { prOk = 1, prCancel = 2, prYes = 6, prNo = 7 };

class TPrompts {
public:
    virtual ~TPrompts() = default;

    // An empty caption means the application's title.
    virtual TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                     TMessageButtons buttons) = 0;

    // One line of text; true with the edited value on OK, false (value unchanged) on Cancel.
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;

    // Shorthands for the boxes used most.
    void ShowError(const QString& text) { MessageBox(TMessageKind::Error, text, QString(), TMessageButtons::Ok); }
    void ShowInformation(const QString& text)
    {
        MessageBox(TMessageKind::Information, text, QString(), TMessageButtons::Ok);
    }
};
