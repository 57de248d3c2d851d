#include "dialup/ScriptDial.h"

#include <QTimer>
#include <utility>

namespace corvane::dialup {

TScriptDial::TScriptDial(TTapiFactory makeTapi, QObject* owner)
    : QObject(owner), makeTapi_(makeTapi ? std::move(makeTapi) : [] { return std::make_unique<TTapi>(); })
{
}

TScriptDial::~TScriptDial() = default;

void TScriptDial::Log(const QString& text, bool error)
{
    if (OnLog)
        OnLog(text, error);
}

void TScriptDial::Wire(TTapi& tapi)
{
    tapi.OnNotify = [this](int error, const QString& text) { Log(text, error != 0); };
    tapi.OnConnect = [this](TTapi*) {
        linkUp_ = true;
        if (OnLinkUp)
            OnLinkUp();
    };
    tapi.OnConnectFail = [this](int, const QString& text) {
        linkUp_ = false;
        Log(text, true);
        if (OnDialFailed)
            OnDialFailed(text);
    };
    tapi.OnDisconnect = [this](int, const QString& text) {
        const bool wasUp = std::exchange(linkUp_, false);
        Log(text, false);
        if (wasUp && OnLinkDown)
            OnLinkDown(text);
    };
}

void TScriptDial::Dial(const QString& entry)
{
    // A new DIAL replaces the component of the last one: a link it holds stays up, a dial it
    // is still making is given up. It reports nothing more either way.
    if (tapi_) {
        TTapi* previous = tapi_.release();
        previous->OnNotify = nullptr;
        previous->OnConnect = nullptr;
        previous->OnDisconnect = nullptr;
        previous->OnConnectFail = nullptr;
        if (!linkUp_)
            previous->HangUp();
        previous->LinkTimer->stop();
        previous->RedialTimer->stop();
        previous->deleteLater();
    }
    linkUp_ = false;
    tapi_ = makeTapi_();
    Wire(*tapi_);
    if (!tapi_->RasAvailable) {
        // Without a dial-up service no stage would ever come and the script would wait forever.
        const QString text = QStringLiteral("Dial-up networking is not available.");
        QTimer::singleShot(0, this, [this, text] {
            Log(text, true);
            if (OnDialFailed)
                OnDialFailed(text);
        });
        return;
    }
    if (tapi_->EnumConnections() && tapi_->Connections.contains(entry, Qt::CaseInsensitive)) {
        tapi_->EntryName = entry;
        tapi_->ConnectionHandle = tapi_->FindConnection(entry);
        QTimer::singleShot(0, this, [this, entry] {
            Log(QStringLiteral("Connected"), false);
            linkUp_ = true;
            if (tapi_ && tapi_->ConnectionHandle != 0)
                tapi_->LinkTimer->start();
            if (OnLinkUp)
                OnLinkUp();
        });
        return;
    }
    tapi_->LoadEntry(entry);
    tapi_->Dial();
}

void TScriptDial::HangUp()
{
    if (tapi_ && tapi_->ConnectionHandle != 0) {
        tapi_->HangUp();
        return;
    }
    // A short-lived component, as for "&Hangup ISP"; the release goes on without it.
    const std::unique_ptr<TTapi> other = makeTapi_();
    if (other->EnumConnections() && !other->Connections.isEmpty()) {
        other->ConnectionHandle = other->FindConnection(other->Connections.first());
        other->HangUp();
    }
}

} // namespace corvane::dialup
