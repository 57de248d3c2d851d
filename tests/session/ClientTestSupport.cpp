/*
 * Supports the window tests by giving each one an isolated data directory and a recorded main
 * window. TMainWindowFixture points CORVANE_HOME at a fresh temporary directory while it lives, so
 * files written there are seen when Open builds the TRecordingMain. Open hands the window its
 * scripted prompts and waits for the connection to leave ssStarting. TRecordingMain's searches
 * scan the lines it has collected since it was built.
 */
#include "ClientTestSupport.h"

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>

namespace corvane::test {

bool TRecordingMain::HasLine(const QString& text) const
{
    for (const TLoggedLine& l : Logged)
        if (l.text == text)
            return true;
    return false;
}

bool TRecordingMain::HasLineStartingWith(const QString& prefix, TLogKind kind) const
{
    for (const TLoggedLine& l : Logged)
        if (l.kind == kind && l.text.startsWith(prefix))
            return true;
    return false;
}

TMainWindowFixture::TMainWindowFixture()
{
    // Saved so the destructor can restore it; an unset variable and an empty one both read as
    // empty, so both end up unset.
    oldHome_ = qgetenv("CORVANE_HOME");
    qputenv("CORVANE_HOME", home_.path().toUtf8());
}

TMainWindowFixture::~TMainWindowFixture()
{
    // The window is destroyed first, while CORVANE_HOME still names the temporary directory; home_
    // itself is removed after this body runs.
    window_.reset();
    if (oldHome_.isEmpty())
        qunsetenv("CORVANE_HOME");
    else
        qputenv("CORVANE_HOME", oldHome_);
}

void TMainWindowFixture::WriteFile(const QString& name, const QByteArray& content)
{
    QFile file(home_.filePath(name));
    // A file that cannot be opened is skipped silently, just as ReadFile then gives an empty
    // array.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray TMainWindowFixture::ReadFile(const QString& name) const
{
    QFile file(home_.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TRecordingMain& TMainWindowFixture::Open()
{
    auto prompts = std::make_unique<TScriptedPrompts>();
    // Only a non-owning pointer is kept, because ownership moves into the window; Prompts() is
    // therefore valid only after Open and while the window lives.
    prompts_ = prompts.get();
    window_ = std::make_unique<TRecordingMain>(std::move(prompts));
    window_->show();
    // Waits at most 5000 ms, and the result is not checked: a window still starting after that is
    // returned as it is.
    WaitUntil([this] { return window_->Connection().State != ssStarting; }, 5000);
    return *window_;
}

void TMainWindowFixture::Close()
{
    if (window_)
        window_->CloseWithoutQuery();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The leading :: picks the global WaitUntil rather than this function.
    return ::WaitUntil(done, timeoutMs);
}

} // namespace corvane::test
