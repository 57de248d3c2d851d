#pragma once
// A push button of the preference dialogs: named for the tests and the automation, and not taking
// Enter for itself (Enter goes to the dialog's default button).
#include <QPushButton>

inline QPushButton* DialogButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}
